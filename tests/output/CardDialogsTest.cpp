// The card dialogs: the counter in the output path, the grid and size rules of the image
// dialog driven through its controls, the medium's limit, the text dialog's choices, and the
// card dialog standalone and embedded.

#include "CardRecordsTest.h"

#include "database/KesSet.h"
#include "output/MavDlg.h"
#include "output/MavEngine.h"
#include "output/MavImageDlg.h"
#include "output/MavListBox.h"
#include "output/MavMediaDlg.h"
#include "output/MavTextDlg.h"
#include "platform/framework/MessageBox.h"

#include <QApplication>
#include <QComboBox>
#include <QFile>
#include <QLineEdit>
#include <QPushButton>
#include <QRadioButton>
#include <QTimer>

#include <gtest/gtest.h>

namespace fw = platform::framework;
using kes::test::CardRecordsTest;

TEST(MavDlg, CounterGoesIntoThePathByTheEnginesDigitRule)
{
    // One row: the path, the counter typed and the path shown. The digits replaced are the two
    // characters right before the file name's extension.
    struct Case { const char* path; const char* counter; const char* shown; };
    // Only the first two characters of a counter count, so "123" puts 12 into the name. A path
    // without two digits in that place comes back unchanged, and so does a name made of nothing
    // but two digits, such as 12.exe. In /ab12/.exe the digits belong to the folder and stay.
    const Case cases[] = {
        {"/home/u/cards/Mavlet00.exe", "07", "/home/u/cards/Mavlet07.exe"},
        {"/home/u/cards/Mavlet00.exe", "7", "/home/u/cards/Mavlet00.exe"},     // a counter needs two characters
        {"/home/u/cards/Mavlet00.exe", "123", "/home/u/cards/Mavlet12.exe"},
        {"/home/u/cards/Mavlet.exe", "07", "/home/u/cards/Mavlet.exe"},
        {"/home/u/v12.d/card", "07", "/home/u/v12.d/card"},                   // a folder's '.' is no extension
        {"/home/u/v12.d/card34.x", "56", "/home/u/v12.d/card56.x"},
        {"/ab12/.exe", "05", "/ab12/.exe"},
        {"12.exe", "05", "12.exe"},
    };
    for (const Case& c : cases) {
        const QString path = QString::fromLatin1(c.path);
        EXPECT_EQ(CMavDlg::ApplyCounterToPath(path, QString::fromLatin1(c.counter)), QString::fromLatin1(c.shown)) << c.path;
        // The dialog and the engine agree on where the digits are.
        QString next;
        // NextCounter must succeed exactly when CounterDigitsAt finds a position, which is 0 or
        // more; a negative position means the path has no counter.
        EXPECT_EQ(CMavEngine::NextCounter(path, QStringLiteral("01"), &next), CMavEngine::CounterDigitsAt(path) >= 0);
    }
    // These folders are not expected to exist, since a card's folder may not have been made yet;
    // the free space must still come out positive.
    EXPECT_GT(CMavDlg::FreeSpaceKB(QStringLiteral("/tmp/no/such/folder/card.exe")), 0);
}

TEST(MavImageDlg, GridChoicesScreensAndMedia)
{
    // A grid goes to its index in the choice list, and that index goes back to the grid which is
    // stored.
    struct Grid { int w, h, choice; QSize stored; };
    // A pair outside the list falls back by its width: 2 x 9 becomes 2 x 2, 3 x 1 becomes 3 x 3,
    // and 4 x 3 becomes 4 x 4. The widths 1 and 7 are not offered and give 3 x 3. So a stored grid
    // can change merely by passing through the dialog.
    const Grid grids[] = {
        {2, 2, 0, {2, 2}}, {2, 3, 1, {2, 3}}, {2, 4, 2, {2, 4}}, {2, 9, 0, {2, 2}}, {3, 3, 3, {3, 3}},
        {3, 4, 4, {3, 4}}, {3, 5, 5, {3, 5}}, {3, 1, 3, {3, 3}}, {4, 3, 6, {4, 4}}, {4, 4, 6, {4, 4}},
        {1, 1, 3, {3, 3}}, {7, 2, 3, {3, 3}},
    };
    for (const Grid& g : grids) {
        EXPECT_EQ(CMavImageDlg::GridChoice(g.w, g.h), g.choice) << g.w << "x" << g.h;
        EXPECT_EQ(CMavImageDlg::GridOfChoice(g.choice), g.stored) << g.w << "x" << g.h;
    }
    // -1 is what a combo box reports when nothing is selected; it gives the largest grid.
    EXPECT_EQ(CMavImageDlg::GridOfChoice(-1), QSize(4, 4));
    // Numbers outside 0 to 3 are treated as 800 x 600 and not as an error.
    const std::pair<int, QSize> screens[] = {{0, {640, 480}}, {1, {800, 600}}, {2, {1024, 768}},
                                             {3, {1280, 1024}}, {4, {800, 600}}, {-1, {800, 600}}};
    for (const auto& [resolution, size] : screens)
        EXPECT_EQ(CMavImageDlg::MaxImageSize(resolution), size) << resolution;
    // Each row is the medium, the custom size and the limit expected. The custom size of 77 counts
    // for medium 3 only; medium 0 has no limit of its own and gives 0.
    const int limits[][3] = {{0, 77, 0}, {1, 77, 1200}, {2, 77, 1440}, {3, 77, 77}};
    for (const auto& l : limits)
        EXPECT_EQ(CMavMediaDlg::LimitOfMedium(l[0], l[1]), l[2]);
}

namespace {

// Adds to the card fixture a record with a long file name and the two helpers that work a dialog
// as a user would.
class CardDialogTest : public CardRecordsTest {
protected:
    void SetUp() override
    {
        CardRecordsTest::SetUp();
        // Must come before OpenCardRecords, which takes a snapshot: a later change would not be
        // sure to show in the record list.
        Exec(QStringLiteral("UPDATE KesData SET FileName = 'a-rather-long-file-name.jpg' WHERE ID = 1"));
        // An ASSERT inside a helper only leaves the helper, so the failure is passed on here and
        // no test runs without its records.
        ASSERT_NO_FATAL_FAILURE(OpenCardRecords());
    }

    // Runs `run` while `drive` works the modal dialog it opens.
    template <class Run>
    static int Drive(Run run, std::function<void(QDialog*)> drive)
    {
        // The timer is queued before run is called, because run blocks in the dialog's own event
        // loop; the first pass of that loop then calls drive. Queued afterwards, it would never
        // get its turn.
        QTimer::singleShot(0, [drive] {
            auto* dialog = qobject_cast<QDialog*>(QApplication::activeModalWidget());
            ASSERT_TRUE(dialog);
            drive(dialog);
            // Reached with the dialog still open when drive stopped at a failed ASSERT or forgot
            // to close it. Without done, run would wait for ever; -7 cannot be mistaken for OK or
            // Cancel.
            if (dialog->isVisible())
                dialog->done(-7);
        });
        return run();
    }
    // Setting a line edit's text from code does not emit editingFinished, so the signal is sent by
    // hand to make the dialog apply the value, as it would when the user leaves the field.
    static void Type(fw::Dialog& dialog, int id, const QString& text)
    {
        auto* edit = dialog.Controls().ControlAs<QLineEdit>(id);
        ASSERT_TRUE(edit) << id;
        edit->setText(text);
        emit edit->editingFinished();
    }
};

// Writes a small fixed block per record, so a card is made quickly.
class QuickEngine : public CMavEngine {
public:
    QuickEngine() { m_nWorkers = 0; }

protected:
    bool RecompressRecord(CKesSet&, std::int32_t id, QIODevice& out, unsigned* messageId, QString*) override
    {
        *messageId = 0;
        // The block repeats the record's id and is no picture, so these cards suit tests of the
        // dialog, not of the player. A short write counts as a failed record.
        return out.write(QByteArray(100, char(id))) == 100;
    }
};

}  // namespace

TEST_P(CardDialogTest, ImageDialogClampsCouplesTheAspectAndStoresTheGrid)
{
    CMavEngine engine;
    // The sizes set below lie outside this range on purpose: 5000 is too wide and 10 too low.
    engine.m_nResolution = 1;  // 800 x 600: sizes 400..800 x 300..600
    engine.m_nGridWidth = 4;
    engine.m_nGridHeight = 3;
    engine.m_nFullWidth = 5000;
    engine.m_nFullHeight = 10;
    engine.m_nQuality = 60;
    engine.m_bApply = 1;
    const int result = Drive([&] { return CMavImageDlg(nullptr).Run(engine); }, [&](QDialog* d) {
        auto& dlg = *static_cast<CMavImageDlg*>(d);
        // The engine holds 4 x 3, which is not among the choices, so the box opens on the grid
        // that GridChoice falls back to.
        EXPECT_EQ(dlg.Controls().ControlAs<QComboBox>(1265)->currentText(), QStringLiteral("16 (4x4)"));
        // The ends of the two ranges: the smallest width here and the greatest height on the next
        // line.
        EXPECT_EQ(dlg.GetDlgItemText(1249), QStringLiteral("400"));
        EXPECT_EQ(dlg.GetDlgItemText(1253), QStringLiteral("600"));
        // The stored size is clamped side by side when shown.
        EXPECT_EQ(dlg.GetDlgItemText(1250), QStringLiteral("800"));
        // 5000 by 10 is shown as 800 by 300: on opening, each side is clamped alone, and the
        // aspect is coupled only once a side is edited.
        EXPECT_EQ(dlg.GetDlgItemText(1254), QStringLiteral("300"));
        const QImage sample = dlg.Preview(CMavImageDlg::IDC_QUALITY_PREVIEW);
        ASSERT_FALSE(sample.isNull());

        struct Step { int id; const char* typed; int width, height; };
        // The edited side is clamped first and the other one follows at 4 to 3: 500 wide gives 500
        // * 600 / 800 = 375 high, while 100 high is raised to 300 and gives 400 wide.
        const Step steps[] = {
            {1250, "2000", 800, 600},  // above the maximum: the maximum, the height follows
            {1250, "500", 500, 375},
            {1254, "100", 400, 300},   // below the minimum
            {1254, "450", 600, 450},
            {1250, "abc", 600, 450},   // not a number: unchanged
        };
        for (const Step& s : steps) {
            Type(dlg, s.id, QString::fromLatin1(s.typed));
            EXPECT_EQ(dlg.m_nWidth, s.width) << s.typed;
            EXPECT_EQ(dlg.m_nHeight, s.height) << s.typed;
            // The slider stands for the width, so it has to move even when the height was typed.
            EXPECT_EQ(dlg.Controls().ControlAs<QSlider>(1248)->value(), s.width) << s.typed;
        }
        // The size preview is the sample scaled by the box against the maximum.
        EXPECT_EQ(dlg.Preview(CMavImageDlg::IDC_SIZE_PREVIEW).size(),
                  QSize(sample.width() * 600 / 800, sample.height() * 450 / 600));
        // Quality starts at 1, so a typed 0 is raised; the sharpness below ends at 255.
        Type(dlg, 1260, QStringLiteral("0"));
        EXPECT_EQ(dlg.m_nQuality, 1);
        Type(dlg, 1258, QStringLiteral("999"));
        EXPECT_EQ(dlg.m_nSharpness, 255);
        dlg.Controls().ControlAs<QSlider>(1259)->setValue(40);  // the bar applies as well
        EXPECT_EQ(dlg.GetDlgItemText(1260), QStringLiteral("40"));
        dlg.CheckDlgButton(1262, 1);
        dlg.OnOK();
    });
    EXPECT_EQ(result, fw::IDOK);
    // The grid was never touched in the dialog, yet OK stores the 4 x 4 that was shown in place of
    // 4 x 3.
    EXPECT_EQ(engine.m_nGridWidth, 4);
    EXPECT_EQ(engine.m_nGridHeight, 4);
    EXPECT_EQ(engine.m_nFullWidth, 600);
    EXPECT_EQ(engine.m_nFullHeight, 450);
    EXPECT_EQ(engine.m_nQuality, 40);
    EXPECT_EQ(engine.m_nSharpness, 255);
    EXPECT_EQ(engine.m_b3DPads, 1);

    // Defaults, then Cancel: the engine keeps its values.
    Drive([&] { return CMavImageDlg(nullptr).Run(engine); }, [&](QDialog* d) {
        auto& dlg = *static_cast<CMavImageDlg*>(d);
        // The defaults go into the dialog's own members and controls only; the engine is written
        // by OK, which this run never reaches.
        dlg.OnDefaults();
        EXPECT_EQ(dlg.m_nWidth, 800);
        EXPECT_EQ(dlg.m_nQuality, 100);
        EXPECT_EQ(dlg.m_nSharpness, 200);
        EXPECT_EQ(dlg.IsDlgButtonChecked(1262), 0);
        dlg.OnCancel();
    });
    EXPECT_EQ(engine.m_nFullWidth, 600);
    EXPECT_EQ(engine.m_b3DPads, 1);
}

TEST_P(CardDialogTest, MediaAndTextDialogsWriteTheEngineOnOK)
{
    CMavEngine engine;
    // A medium number outside the known ones falls back to the first button, and the size edit
    // stays disabled because it belongs to the custom medium.
    engine.m_nMedia = 9;  // shown as the drive
    Drive([&] { return CMavMediaDlg(nullptr).Run(engine); }, [&](QDialog* d) {
        auto& dlg = *static_cast<CMavMediaDlg*>(d);
        EXPECT_EQ(dlg.IsDlgButtonChecked(1242), 1);
        EXPECT_FALSE(dlg.GetDlgItem(1246)->isEnabled());
        // Clicked like a user's choice, so that the size edit is enabled at once and not only
        // after OK.
        dlg.Controls().ControlAs<QRadioButton>(1245)->click();
        EXPECT_TRUE(dlg.GetDlgItem(1246)->isEnabled());
        dlg.SetDlgItemText(1246, QStringLiteral("2500"));
        dlg.OnOK();
    });
    EXPECT_EQ(engine.m_nMedia, 3);
    EXPECT_EQ(engine.m_nCustomSize, 2500);
    // The limit in force is taken over together with the choice: for medium 3 it is the custom
    // size itself.
    EXPECT_EQ(engine.m_nSize, 2500);

    // Replaces the two pickers with fixed answers. The real ones would open a second modal dialog
    // that nobody in the test could close.
    class Chooser : public CMavTextDlg {
    protected:
        bool ChooseColor(QColor& c) override { c = QColor(1, 2, 3); return true; }
        bool ChooseFont(QFont& f, QColor& c) override
        {
            f = QFont(QStringLiteral("DejaVu Serif"));
            f.setPixelSize(20);
            f.setItalic(true);
            c = QColor(10, 20, 30);
            return true;
        }
    };
    engine.m_strText = QStringLiteral("Old");
    const std::uint32_t oldBack = engine.m_crBack;
    Drive([&] { return Chooser().Run(engine); }, [&](QDialog* d) {
        auto& dlg = *static_cast<CMavTextDlg*>(d);
        EXPECT_EQ(dlg.GetDlgItemText(1268), QStringLiteral("Old"));
        dlg.SetDlgItemText(1268, QStringLiteral("New text"));
        dlg.Controls().ControlAs<QPushButton>(1241)->click();
        dlg.Controls().ControlAs<QPushButton>(1240)->click();
        // The chosen font shows on the text edit at once, while the engine still holds the old
        // one.
        EXPECT_TRUE(dlg.GetDlgItem(1268)->font().italic());
        dlg.OnCancel();
    });
    // Text, colours and font are held back until OK, so Cancel drops them although both pickers
    // had reported a choice.
    EXPECT_EQ(engine.m_strText, QStringLiteral("Old"));
    EXPECT_EQ(engine.m_crBack, oldBack);
    Drive([&] { return Chooser().Run(engine); }, [&](QDialog* d) {
        auto& dlg = *static_cast<CMavTextDlg*>(d);
        dlg.SetDlgItemText(1268, QStringLiteral("New text"));
        dlg.Controls().ControlAs<QPushButton>(1241)->click();
        dlg.Controls().ControlAs<QPushButton>(1240)->click();
        dlg.OnOK();
    });
    EXPECT_EQ(engine.m_strText, QStringLiteral("New text"));
    EXPECT_EQ(engine.m_crBack, CMavTextDlg::FromColor(QColor(1, 2, 3)));
    // Colours are stored with red in the lowest byte: 1, 2, 3 becomes 0x030201, and the text
    // colour 10, 20, 30 becomes 0x1E140A.
    EXPECT_EQ(engine.m_crBack, 0x030201u);
    EXPECT_EQ(engine.m_crText, 0x1E140Au);
    EXPECT_EQ(engine.m_font.faceName, QByteArray("DejaVu Serif"));
    EXPECT_EQ(engine.m_font.italic, 1);
}

TEST_P(CardDialogTest, StandaloneDialogMakesCardsAndEmbeddedOneCannot)
{
    QuickEngine engine;
    engine.m_strPath = m_home.filePath("Card00.exe");
    engine.m_strCounter = QStringLiteral("07");
    engine.m_nMedia = 0;
    // Caption fields are kept as column numbers, where 0 stands for no caption.
    engine.m_nVerticalCaption = m_nCaptionColumn;
    m_nAnswer = fw::IDYES;
    // The last argument makes the dialog standalone. Create shows it without blocking, so the test
    // can call its handlers directly and needs no Drive.
    CMavDlg dlg(engine, *m_set, m_ids, true);
    ASSERT_TRUE(dlg.Create());
    // The counter 07 has already replaced the 00 of the engine's path when the dialog appears.
    EXPECT_EQ(dlg.GetDlgItemText(1234), m_home.filePath("Card07.exe"));
    EXPECT_TRUE(dlg.GetDlgItem(1)->isVisible());
    EXPECT_TRUE(dlg.GetDlgItem(1234)->isEnabled());
    // Medium 0: the limit is the output drive's free space.
    EXPECT_GT(engine.m_nSize, 0);
    // The two readings are taken at different moments, so they may differ by up to 100 MB.
    EXPECT_NEAR(engine.m_nSize, CMavDlg::FreeSpaceKB(engine.m_strPath), 100 * 1024);  // others write too
    EXPECT_EQ(dlg.GetDlgItemText(1230), QString::number(engine.m_nSize));
    EXPECT_EQ(dlg.GetDlgItemText(1232), QStringLiteral("<N/A>"));
    // Leaving the path edit reads the free space again, of the new path's file system.
    Type(dlg, 1234, QStringLiteral("/dev/shm/Card00.exe"));
    EXPECT_EQ(engine.m_strPath, QStringLiteral("/dev/shm/Card00.exe"));
    EXPECT_NEAR(engine.m_nSize, CMavDlg::FreeSpaceKB(QStringLiteral("/dev/shm")), 100 * 1024);
    EXPECT_EQ(dlg.GetDlgItemText(1230), QString::number(engine.m_nSize));
    // Back to the test's home folder, so that the card made further down is written there.
    Type(dlg, 1234, m_home.filePath("Card07.exe"));

    auto* first = dlg.Controls().ControlAs<QComboBox>(1222);
    EXPECT_EQ(first->itemText(0), QStringLiteral("<NONE>"));
    // "<NONE>" takes the place of column 0, so an index in the list is the column number itself
    // and needs no conversion.
    EXPECT_EQ(first->count(), m_set->GetColumnCount());
    EXPECT_EQ(first->currentIndex(), m_nCaptionColumn);
    const CMavListBox::Line line = dlg.RecordList()->LineAt(0);
    // A blank and the first 15 characters of the file name: the list cuts longer names.
    EXPECT_EQ(line.name, QStringLiteral(" a-rather-long-f"));
    EXPECT_TRUE(line.second.isEmpty());
    EXPECT_EQ(line.first.size(), 40);
    // The two boxes write the engine as soon as they change, without OK, and the record list
    // follows the first one.
    dlg.Controls().ControlAs<QComboBox>(1223)->setCurrentIndex(m_nCaptionColumn);
    first->setCurrentIndex(0);
    EXPECT_EQ(engine.m_nVerticalCaption, 0);
    EXPECT_EQ(engine.m_nHorizontalCaption, m_nCaptionColumn);
    EXPECT_TRUE(dlg.RecordList()->LineAt(0).first.isEmpty());

    // Estimate asks first, since nothing is prepared; Cancel there does nothing.
    m_nAnswer = fw::IDCANCEL;
    dlg.OnEstimate();
    EXPECT_EQ(m_messages.size(), 1);
    // The answer was Cancel, so the estimate keeps its starting value of 0.
    EXPECT_EQ(dlg.m_nEstimateKB, 0);
    m_nAnswer = fw::IDOK;
    dlg.OnEstimate();
    EXPECT_GT(dlg.m_nEstimateKB, 0);
    EXPECT_EQ(dlg.GetDlgItemText(1232), QString::number(dlg.m_nEstimateKB));

    // Make: the card at the shown path, the counter moves on, the dialog stays open.
    m_messages.clear();
    m_nAnswer = fw::IDYES;
    dlg.OnOK();
    EXPECT_TRUE(QFile::exists(m_home.filePath("Card07.exe"))) << m_messages.join('\n').toStdString();
    // The counter moves from 07 to 08 only after the card is made, and the path shown moves with
    // it, so pressing the button again would not overwrite Card07.exe.
    EXPECT_EQ(engine.m_strCounter, QStringLiteral("08"));
    EXPECT_EQ(dlg.GetDlgItemText(1234), m_home.filePath("Card08.exe"));
    EXPECT_TRUE(dlg.isVisible());
    dlg.OnCancel();

    // Embedded: nothing writes a card, the site's card path is shown, the stored path kept.
    const QString stored = engine.m_strPath;
    engine.m_strCounter = QStringLiteral("42");
    CMavDlg embedded(engine, *m_set, m_ids, false, m_home.filePath("www/site/mavlet.exe"));
    ASSERT_TRUE(embedded.Create());
    EXPECT_FALSE(embedded.GetDlgItem(1)->isVisible());
    EXPECT_FALSE(embedded.GetDlgItem(1237)->isVisible());
    EXPECT_FALSE(embedded.GetDlgItem(1234)->isEnabled());
    EXPECT_FALSE(embedded.GetDlgItem(1235)->isEnabled());
    EXPECT_EQ(embedded.GetDlgItemText(1234), m_home.filePath("www/site/mavlet.exe"));
    // Hiding the buttons is not relied on: both handlers are called directly and still must not
    // write a file.
    embedded.OnOK();
    embedded.OnMakeFitted();
    EXPECT_FALSE(QFile::exists(m_home.filePath("www/site/mavlet.exe")));
    embedded.SetDlgItemText(1239, QStringLiteral("Edited title"));
    embedded.OnCancel();
    // Unlike the image and text dialogs, this one has no way back: an edited title reaches the
    // engine even when the dialog is cancelled.
    EXPECT_EQ(engine.m_strTitle, QStringLiteral("Edited title"));
    EXPECT_EQ(engine.m_strPath, stored);
}

TEST_P(CardDialogTest, RunShowsNothingWithoutARecordSet)
{
    CMavEngine engine;
    // The call has to return before it opens a modal dialog; nothing here would close one, and the
    // test would hang.
    EXPECT_EQ(CMavDlg::Run(engine, nullptr, m_ids, true), fw::IDCANCEL);
}

INSTANTIATE_TEST_SUITE_P(Engines, CardDialogTest, ::testing::Values(kes::test::Engine::SQLite), kes::test::EngineName);
