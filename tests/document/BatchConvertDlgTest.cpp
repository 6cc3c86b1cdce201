// The batch conversion settings dialog offscreen: stored values in and out, the converter's
// values, the checks on OK in their order, the per-type memory, control states and folders.

#include "tests/document/DocumentTestSupport.h"
#include "tests/document/SettingsScope.h"

#include "app/KesApp.h"
#include "document/BatchConvertDlg.h"
#include "media/FolderDialog.h"

#include <QAbstractButton>
#include <QComboBox>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QLineEdit>

using namespace kes::test;
using platform::framework::IDNO;
using platform::framework::IDOK;
using platform::framework::IDYES;

namespace {

// Settings group that the helpers below read and write directly, past the dialog. It has to be the
// group the dialog itself uses, or the checks on stored values would look in the wrong place.
const QString kSection = QStringLiteral("BatchConversion");

// Drives the dialog without running it: a test builds it, sets controls, calls OnOK or OnCancel
// itself, then looks at result(), the dialog's fields, the message boxes collected in m_boxes and
// the stored settings.
class BatchConvertDlgTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        m_settings = std::make_unique<SettingsScope>(m_dir.filePath(QStringLiteral("registry.conf")));
        m_target = m_dir.filePath(QStringLiteral("out"));
        ASSERT_TRUE(QDir().mkpath(m_target));
    }
    void TearDown() override
    {
        // s_browse is static and outlives the dialog. One test replaces it with a lambda that
        // captures the fixture, so the real picker has to come back before the fixture goes away.
        CBatchConvertDlg::s_browse = [](QString& path, QWidget* owner) { return BrowseForFolder(path, owner); };
        // The settings scope ends before the base class tears down, because its file lies in the
        // test's own folder.
        m_settings.reset();
        DocumentTest::TearDown();
    }
    // The fallback of -99 is a value no test stores, so a missing entry can be told from a stored
    // 0.
    static int Stored(const char* name, int missing = -99)
    {
        return theApp.GetProfileInt(kSection, QString::fromLatin1(name), missing);
    }
    // The fallback text keeps a missing entry apart from one stored as an empty text.
    static QString StoredText(const char* name) { return theApp.GetProfileString(kSection, QString::fromLatin1(name), QStringLiteral("<none>")); }
    // Changing the index runs the dialog's own reaction to the choice. Qt sends no change signal
    // when the index is already the current one. A failed assertion leaves only this helper, not
    // the test that called it.
    static void Combo(CBatchConvertDlg& dlg, int id, int index)
    {
        auto* combo = qobject_cast<QComboBox*>(dlg.GetDlgItem(id));
        ASSERT_TRUE(combo) << id;
        combo->setCurrentIndex(index);
    }
    static int ComboIndex(CBatchConvertDlg& dlg, int id) { return qobject_cast<QComboBox*>(dlg.GetDlgItem(id))->currentIndex(); }
    // A dialog opened over the stored values, its folder the test's target.
    std::unique_ptr<CBatchConvertDlg> Open()
    {
        // OnInitDialog is called by hand in place of showing the dialog, so the controls hold the
        // stored values while no window appears and no event loop runs.
        auto dlg = std::make_unique<CBatchConvertDlg>();
        dlg->OnInitDialog();
        // The target folder exists, so OnOK does not stop to ask about creating one. Tests about a
        // missing folder overwrite this text after Open().
        dlg->SetDlgItemText(CBatchConvertDlg::IDC_FOLDER, m_target);
        return dlg;
    }
    std::unique_ptr<SettingsScope> m_settings;
    QString m_target;
};

}  // namespace

TEST(BatchConvertSettings, FormatCodes)
{
    // The low 16 bits carry the type's code and the bits above them the compression. Type 2 is 40,
    // or 0x28, and its subtype 1 adds 8 << 16, giving 0x80028; type 0 with subtype 1 is 2 + (7 <<
    // 16) = 0x70002.
    const struct {
        int type, subtype, code;
    } cases[] = {{0, 0, 2}, {0, 1, 0x70002}, {1, 0, 21}, {2, 0, 40}, {2, 1, 0x80028}, {2, 2, 0x60028},
                 {2, 3, 0x10028}, {2, 4, 0x20028}, {3, 0, 30}};
    for (const auto& c : cases)
        EXPECT_EQ(BatchConvertSettings::FormatCode(c.type, c.subtype), c.code) << c.type << "/" << c.subtype;
}

TEST_F(BatchConvertDlgTest, DefaultsAndTheConvertersValues)
{
    // Built without Open(), which would overwrite the default folder that is checked here.
    auto fresh = std::make_unique<CBatchConvertDlg>();
    fresh->OnInitDialog();
    EXPECT_EQ(fresh->GetDlgItemText(CBatchConvertDlg::IDC_FOLDER), QDir::homePath() + QStringLiteral("/Multimedia Files"));
    EXPECT_EQ(ComboIndex(*fresh, CBatchConvertDlg::IDC_TYPE), 2);
    EXPECT_EQ(fresh->GetDlgItemText(CBatchConvertDlg::IDC_JPEG_QUALITY), QStringLiteral("95"));
    // The quality already holds 95 although its field is hidden for the default type.
    // isVisibleTo() asks whether the field would show if the dialog did; isVisible() would be
    // false for a dialog that was never shown.
    EXPECT_FALSE(fresh->GetDlgItem(CBatchConvertDlg::IDC_JPEG_QUALITY)->isVisibleTo(fresh.get()));

    auto dlg = Open();
    // The type goes first, because changing it refills the compression list and would undo a
    // subtype chosen earlier.
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 0);
    Combo(*dlg, CBatchConvertDlg::IDC_SUBTYPE, 1);
    // Entry 4 is the free angle: the converter then gets the 33 typed below and not the index of
    // the entry.
    Combo(*dlg, CBatchConvertDlg::IDC_ROTATION, 4);
    dlg->SetDlgItemText(CBatchConvertDlg::IDC_ANGLE, QStringLiteral("33"));
    dlg->CheckDlgButton(CBatchConvertDlg::IDC_APPLY_THRESHOLD, 1);
    dlg->SetDlgItemText(CBatchConvertDlg::IDC_THRESHOLD, QStringLiteral("250"));
    Combo(*dlg, CBatchConvertDlg::IDC_RESIZE, 1);
    dlg->CheckDlgButton(CBatchConvertDlg::IDC_UPSIZE, 1);
    dlg->OnOK();
    // A refused OK leaves its reason in a message box, so the box texts are printed with the
    // failure.
    ASSERT_EQ(dlg->result(), IDOK) << BoxTexts().join(QLatin1Char('|')).toStdString();
    EXPECT_EQ(dlg->m_nFormat, 0x70002);
    EXPECT_EQ(dlg->m_nRotation, 33);
    EXPECT_EQ(dlg->m_nThreshold, 250);
    EXPECT_EQ(dlg->m_nResize, 1);
    // The upsize box is ticked, yet this field is false while "Upsize" is stored as 1 below. The
    // two must not be taken for one value.
    EXPECT_FALSE(dlg->m_bResizeAlways);
    EXPECT_TRUE(dlg->m_bConvertAlways);
    EXPECT_EQ(dlg->m_nJpegQuality, 95);
    EXPECT_EQ(dlg->m_strFolder, m_target);
    EXPECT_EQ(Stored("Type"), 0);
    EXPECT_EQ(Stored("Subtype"), 1);
    // The compression is stored twice: as the current one, and under a name ending in the type's
    // index, which is how each type gets its own back.
    EXPECT_EQ(Stored("Subtype0"), 1);
    // The angle is stored as text, unlike the combo choices, which are stored as numbers.
    EXPECT_EQ(StoredText("Angle"), QStringLiteral("33"));
    EXPECT_EQ(StoredText("Folder"), m_target);
    EXPECT_EQ(Stored("Upsize"), 1);
}

// Every field is checked, in order, whether its option is used or not; a refusal stores nothing.
TEST_F(BatchConvertDlgTest, OkChecksTheNumbersInOrder)
{
    // One bad value for each field: 0, 8193 and 360 lie one step outside their ranges, 10 is below
    // the minimum of 15, and "x" is no number at all.
    const struct {
        int id;
        const char* value;
        const char* message;
    } cases[] = {
        {CBatchConvertDlg::IDC_JPEG_QUALITY, "10", "Jpeg Compression is out of 15..100 range"},   // the type is BMP
        {CBatchConvertDlg::IDC_WIDTH, "0", "Width is out of 1..8192 range"},
        {CBatchConvertDlg::IDC_HEIGHT, "8193", "Height is out of 1..8192 range"},
        {CBatchConvertDlg::IDC_THRESHOLD, "x", "Threshold is out of 1..16384 KB range"},
        {CBatchConvertDlg::IDC_ANGLE, "360", "Rotation angle is out of 0..359 degree range"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.message);
        // Boxes of the previous round are dropped, so the count of one below covers this round
        // alone.
        m_boxes.clear();
        auto dlg = Open();
        Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 0);
        dlg->SetDlgItemText(c.id, QString::fromLatin1(c.value));
        // The angle is set in every round, after the tested field. It is 0 except in the last
        // round, where this line repeats the 360 under test.
        dlg->SetDlgItemText(CBatchConvertDlg::IDC_ANGLE, c.id == CBatchConvertDlg::IDC_ANGLE ? QStringLiteral("360") : QStringLiteral("0"));
        dlg->OnOK();
        EXPECT_NE(dlg->result(), IDOK);
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_EQ(BoxTexts().value(0), QString::fromLatin1(c.message));
        // The whole text of the refused field is selected, so the next key typed replaces it.
        EXPECT_EQ(qobject_cast<QLineEdit*>(dlg->GetDlgItem(c.id))->selectedText(), QString::fromLatin1(c.value));
        // Still missing after every round: the checks come before the first write, so a refusal
        // cannot leave half of the settings stored.
        EXPECT_EQ(Stored("Type"), -99);
    }
}

// A type change keeps the previous type's compression and suffix in the dialog: they come
// back with the type, and Cancel leaves them unstored.
TEST_F(BatchConvertDlgTest, EachTypeKeepsItsCompressionAndSuffix)
{
    auto dlg = Open();
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 2);
    Combo(*dlg, CBatchConvertDlg::IDC_SUBTYPE, 1);
    dlg->SetDlgItemText(CBatchConvertDlg::IDC_SUFFIX, QStringLiteral("-tiff"));
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 0);
    // Nothing is remembered for type 0 yet, so its compression starts at the first entry and does
    // not inherit index 1 from type 2.
    EXPECT_EQ(ComboIndex(*dlg, CBatchConvertDlg::IDC_SUBTYPE), 0);
    // The list is refilled for each type: two compressions here, while type 2 has codes for five.
    EXPECT_EQ(qobject_cast<QComboBox*>(dlg->GetDlgItem(CBatchConvertDlg::IDC_SUBTYPE))->count(), 2);
    EXPECT_TRUE(dlg->GetDlgItemText(CBatchConvertDlg::IDC_DEFAULT_EXTENSION).endsWith(QLatin1String("bmp")));
    dlg->SetDlgItemText(CBatchConvertDlg::IDC_SUFFIX, QStringLiteral("-bmp"));
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 2);
    // Index 1 was set before the switch to type 0 and never stored, so it can only come from the
    // dialog's own memory.
    EXPECT_EQ(ComboIndex(*dlg, CBatchConvertDlg::IDC_SUBTYPE), 1);
    EXPECT_EQ(dlg->GetDlgItemText(CBatchConvertDlg::IDC_SUFFIX), QStringLiteral("-tiff"));
    dlg->OnCancel();
    // The digit at the end of these names is the type's index, 2 for the first and 0 for the
    // second.
    EXPECT_EQ(Stored("Subtype2"), -99);
    EXPECT_EQ(StoredText("ExtensionSuffix0"), QStringLiteral("<none>"));

    // Stored values out of range count as their defaults.
    theApp.WriteProfileInt(kSection, QStringLiteral("Type"), 9);
    // Type 2 has compressions 0 to 4, so 7 is out of range. This entry is the one that gets read
    // because the bad type 9 falls back to type 2.
    theApp.WriteProfileInt(kSection, QStringLiteral("Subtype2"), 7);
    theApp.WriteProfileInt(kSection, QStringLiteral("Colors"), 12);
    auto again = Open();
    EXPECT_EQ(ComboIndex(*again, CBatchConvertDlg::IDC_TYPE), 2);
    EXPECT_EQ(ComboIndex(*again, CBatchConvertDlg::IDC_SUBTYPE), 0);
    EXPECT_EQ(ComboIndex(*again, CBatchConvertDlg::IDC_COLORS), 0);
}

TEST_F(BatchConvertDlgTest, ControlStates)
{
    auto dlg = Open();
    const auto enabled = [&](int id) { return dlg->GetDlgItem(id)->isEnabled(); };
    // Asks for visibility relative to the dialog, since the dialog itself is never shown.
    const auto shown = [&](int id) { return dlg->GetDlgItem(id)->isVisibleTo(dlg.get()); };
    const struct {
        int resize;
        bool width, height, upsize;
    } sizes[] = {{0, false, false, false}, {1, true, true, true}, {2, true, false, true}, {3, false, true, true}, {4, true, true, true}};
    for (const auto& c : sizes) {
        Combo(*dlg, CBatchConvertDlg::IDC_RESIZE, c.resize);
        EXPECT_EQ(enabled(CBatchConvertDlg::IDC_WIDTH), c.width) << c.resize;
        EXPECT_EQ(enabled(CBatchConvertDlg::IDC_HEIGHT), c.height) << c.resize;
        EXPECT_EQ(enabled(CBatchConvertDlg::IDC_UPSIZE), c.upsize) << c.resize;
    }
    Combo(*dlg, CBatchConvertDlg::IDC_COLORS, 4);
    // Ticked while still enabled, so the next colour choice has a tick to remove.
    dlg->CheckDlgButton(CBatchConvertDlg::IDC_PROMOTE, 1);
    EXPECT_TRUE(enabled(CBatchConvertDlg::IDC_PROMOTE));
    Combo(*dlg, CBatchConvertDlg::IDC_COLORS, 6);
    EXPECT_FALSE(enabled(CBatchConvertDlg::IDC_PROMOTE));
    // Disabling the box also clears it, so a choice the user can no longer change does not stay in
    // force.
    EXPECT_EQ(dlg->IsDlgButtonChecked(CBatchConvertDlg::IDC_PROMOTE), 0);

    EXPECT_FALSE(shown(CBatchConvertDlg::IDC_ANGLE));
    Combo(*dlg, CBatchConvertDlg::IDC_ROTATION, 4);
    EXPECT_TRUE(shown(CBatchConvertDlg::IDC_ANGLE) && shown(CBatchConvertDlg::IDC_ANGLE_LABEL));
    Combo(*dlg, CBatchConvertDlg::IDC_EXTENSION, 2);
    // Extension entry 2 leaves no use for a suffix, so its field is locked.
    EXPECT_FALSE(enabled(CBatchConvertDlg::IDC_SUFFIX));

    // JPEG quality: for JPEG, and for TIFF with JPEG compression.
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 2);
    // The field depends on type and compression together: type 2 shows it with compression 2, type
    // 3 hides it, and type 1 shows it again.
    Combo(*dlg, CBatchConvertDlg::IDC_SUBTYPE, 2);
    EXPECT_TRUE(shown(CBatchConvertDlg::IDC_JPEG_QUALITY));
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 3);
    EXPECT_FALSE(shown(CBatchConvertDlg::IDC_JPEG_QUALITY));
    Combo(*dlg, CBatchConvertDlg::IDC_TYPE, 1);
    EXPECT_TRUE(shown(CBatchConvertDlg::IDC_JPEG_LABEL));

    dlg->CheckDlgButton(CBatchConvertDlg::IDC_UPDATE_COLLECTION, 1);
    dlg->CheckDlgButton(CBatchConvertDlg::IDC_UPDATE_THUMBS, 1);
    // click() flips the box and sends the clicked signal as a user's click would, so the dialog's
    // handler runs and takes the dependent thumbnail box along.
    qobject_cast<QAbstractButton*>(dlg->GetDlgItem(CBatchConvertDlg::IDC_UPDATE_COLLECTION))->click();   // off
    EXPECT_EQ(dlg->IsDlgButtonChecked(CBatchConvertDlg::IDC_UPDATE_THUMBS), 0);
    EXPECT_FALSE(enabled(CBatchConvertDlg::IDC_UPDATE_THUMBS));
}

// A missing folder is made on Yes with all its parents; No keeps the dialog open; a folder that
// cannot be made says so. Browse takes the chosen folder, without a trailing ".".
TEST_F(BatchConvertDlgTest, TargetFolderIsMadeOrRefused)
{
    const QString deep = m_dir.filePath(QStringLiteral("new/a/b"));
    // No comes first: the folder has to be missing still when the second round asks, and Yes
    // creates it.
    for (const int answer : {IDNO, IDYES}) {
        m_boxes.clear();
        m_nAnswer = answer;
        auto dlg = Open();
        // Replaces the existing folder that Open() filled in.
        dlg->SetDlgItemText(CBatchConvertDlg::IDC_FOLDER, deep);
        dlg->OnOK();
        ASSERT_GE(m_boxes.size(), 1u);
        EXPECT_EQ(BoxTexts().value(0), QStringLiteral("Folder ") + deep + QStringLiteral(" does not exist\nDo you want to create it?"));
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Target folder"));
        EXPECT_EQ(dlg->result() == IDOK, answer == IDYES);
        EXPECT_EQ(QFileInfo(deep).isDir(), answer == IDYES);
    }
    // A plain file stands where a parent folder would be needed, so creating anything below it has
    // to fail.
    QFile file(m_dir.filePath(QStringLiteral("plain")));
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    file.close();
    m_boxes.clear();
    // The answer is still Yes from the last round, so creation is tried: box 0 is the question and
    // box 1 the failure.
    auto dlg = Open();
    const QString under = file.fileName() + QStringLiteral("/sub");
    dlg->SetDlgItemText(CBatchConvertDlg::IDC_FOLDER, under);
    dlg->OnOK();
    EXPECT_NE(dlg->result(), IDOK);
    EXPECT_EQ(BoxTexts().value(1), QStringLiteral("Failed to create folder\n") + under);

    CBatchConvertDlg::s_browse = [this](QString& path, QWidget*) {
        // The picked path ends in "/." and only the dot is cut, so the field keeps the slash.
        path = m_target + QStringLiteral("/.");
        return true;
    };
    // The refused OK left the dialog usable, so the same one serves for the browse button.
    qobject_cast<QAbstractButton*>(dlg->GetDlgItem(CBatchConvertDlg::IDC_BROWSE))->click();
    EXPECT_EQ(dlg->GetDlgItemText(CBatchConvertDlg::IDC_FOLDER), m_target + QStringLiteral("/"));
}
