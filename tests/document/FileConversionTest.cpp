/*
 * Checks batch picture conversion in two stages, then the commands that hand records to an outside
 * slide show, a web site or a card. The first tests call the naming, sizing and colour rules
 * directly with tables of cases. The later ones build a real collection, select records and run
 * the document's command, which fetches its settings through a script callback instead of a
 * dialog. Answers must be queued before the command starts, because it returns only when finished:
 * message boxes take theirs from m_answers, confirm-all dialogs from m_buttons by way of a timer.
 * The results are then read back from the files, the records and the logged view hints.
 */
#include "document/ConfirmAllDlg.h"
#include "document/FileConversion.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "tests/document/FileCommandTest.h"
#include "tests/media/MediaTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/PortfolioOperations.h"
#include "database/RecordIDList.h"
#include "media/DIB.h"
#include "output/HTMLExport.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ids.h"
#include "platform/imaging/Imaging.h"

#include <QApplication>
#include <QDesktopServices>
#include <QDir>
#include <QElapsedTimer>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QPushButton>
#include <QThread>
#include <QTimer>
#include <QUrl>

#include <sys/resource.h>
#include <sys/stat.h>

#include <csignal>
#include <utime.h>

#include <deque>

namespace fw = platform::framework;
namespace img = platform::imaging;

namespace {

// ---- the rules without a document ----------------------------------------------------------

BatchConversionSettings Settings(int mode, const QString& suffix = QStringLiteral("jpg"))
{
    BatchConversionSettings s;
    s.strFolder = QStringLiteral("/out");
    s.nExtensionMode = mode;
    s.strSuffix = suffix;
    return s;
}

// Mode 0 replaces the extension, mode 1 appends the suffix to the full name and mode 2 keeps the
// name, ignoring the suffix. Only the part after the last dot of the file name counts as an
// extension: archive.tar.gz becomes archive.tar.jpg. A dot in a folder name does not count, nor
// does the leading dot of .hidden, which therefore gains a suffix instead of losing its name.
TEST(FileConversionRules, TargetNames)
{
    struct Case {
        int mode;
        const char* source;
        const char* target;
    } cases[] = {
        {0, "/a/pic.tif", "/out/pic.jpg"},     {1, "/a/pic.tif", "/out/pic.tif.jpg"},
        {2, "/a/pic.tif", "/out/pic.tif"},     {0, "/a/archive.tar.gz", "/out/archive.tar.jpg"},
        {0, "/a.b/noext", "/out/noext.jpg"},   {0, "/a/.hidden", "/out/.hidden.jpg"},
        {2, "relative", "/out/relative"},
    };
    for (const Case& c : cases)
        EXPECT_EQ(ConversionTargetPath(Settings(c.mode), QString::fromLatin1(c.source)), QString::fromLatin1(c.target))
            << c.source << " mode " << c.mode;
    BatchConversionSettings slash = Settings(0);
    // A folder that already ends in a slash must not give a doubled one in the target path.
    slash.strFolder = QStringLiteral("/out/");
    EXPECT_EQ(ConversionTargetPath(slash, QStringLiteral("/a/pic.tif")), QStringLiteral("/out/pic.jpg"));
}

// The limits are 400 x 300 in all cases. Mode 1 keeps the proportions and takes the tighter side:
// 333 x 1000 is scaled by 300/1000, and 99.9 is cut to 99, not rounded to 100. Mode 4 gives up the
// proportions, so 500 x 100 becomes 400 x 300. Mode 0 leaves the size alone even with the always
// flag.
TEST(FileConversionRules, ResizeSizes)
{
    struct Case {
        int mode;
        bool always;
        int width, height;      // the image
        int newWidth, newHeight;  // 0: left as it is
    } cases[] = {
        {2, false, 1000, 500, 400, 200},  // to the width 400
        {2, false, 300, 150, 0, 0},       // small enough
        {2, false, 300, 500, 0, 0},       // narrow and tall: the height is not the mode's side
        {2, true, 300, 150, 400, 200},    // enlarged when always
        {3, false, 1000, 500, 600, 300},  // to the height 300
        {3, false, 1000, 200, 0, 0},      // wide but low enough
        {4, false, 500, 100, 400, 300},   // exactly the box
        {4, false, 100, 100, 0, 0},
        {1, false, 800, 300, 400, 150},   // fitted into 400 x 300
        {1, false, 333, 1000, 99, 300},   // truncating
        {0, true, 1000, 1000, 0, 0},
    };
    for (const Case& c : cases) {
        BatchConversionSettings s;
        s.nResizeMode = c.mode;
        s.nWidth = 400;
        s.nHeight = 300;
        s.bResizeAlways = c.always;
        int w = 0, h = 0;
        const bool resized = ConversionSize(s, c.width, c.height, w, h);
        // A zero newWidth in the table stands for a false return. The output sizes are compared
        // only after a true return, so their values after a refusal are not part of the rule.
        EXPECT_EQ(resized, c.newWidth != 0) << c.mode << " " << c.width << "x" << c.height;
        if (resized)
            EXPECT_EQ(std::make_pair(w, h), std::make_pair(c.newWidth, c.newHeight)) << c.mode << " " << c.width << "x" << c.height;
    }
}

// The same type can apply or not depending on the picture's depth: type 2 leaves 8 bits alone
// unless always is set, but converts 24. Type 7 likewise skips 1 bit and converts 4. Two types
// stand apart: type 6 applies even at 1 bit, and type 0 does not apply at 24 bits even with
// always.
TEST(FileConversionRules, ColourConversionOnlyWhenTheDepthDrops)
{
    struct Case {
        int type, bits;
        bool always, applies;
    } cases[] = {
        {2, 8, false, false}, {2, 8, true, true},  {2, 24, false, true}, {5, 24, false, true},
        {7, 1, false, false}, {7, 4, false, true}, {9, 8, false, true},  {1, 1, false, false},
        {6, 8, false, true},  {6, 1, false, true}, {0, 24, true, false},
    };
    for (const Case& c : cases) {
        BatchConversionSettings s;
        s.nColors = c.type;
        s.bConvertAlways = c.always;
        EXPECT_EQ(ConversionChangesColors(s, c.bits), c.applies) << c.type << " on " << c.bits << " bits";
    }
}

// ---- the command on a collection ------------------------------------------------------------

class FileConversionTest : public kes::test::FileCommandTest {
protected:
    void SetUp() override
    {
        FileCommandTest::SetUp();
        // The list is in creation order by default, so the last entry is the window just opened
        // for the collection. It is kept because a test that opens more documents has to activate
        // this one again.
        m_sub = m_pMainFrame->MdiArea()->subWindowList().last();
        CKesDoc::ExportScript script;
        // The settings are copied when the command asks for them, not here, so a test can change
        // m_settings up to the moment it runs the command. Returning true lets the conversion go
        // ahead.
        script.settings = [this](BatchConversionSettings& settings) {
            settings = m_settings;
            return true;
        };
        CKesDoc::SetExportScript(script);
        m_settings.strFolder = m_dst;
        m_settings.nFormat = img::kFormatJpeg;  // JPEG
        m_settings.strSuffix = QStringLiteral("jpg");
    }
    void TearDown() override
    {
        // The script is static and its callback captures this fixture, so it must be gone before
        // the fixture is destroyed. FileCommandTest has no TearDown of its own, hence the direct
        // call to DocumentTest's.
        CKesDoc::SetExportScript({});
        DocumentTest::TearDown();
    }
    // A catalogued picture (a PNG of the size); its record.
    std::int32_t Catalogue(const QString& name, int width = 64, int height = 48)
    {
        const QString path = Src(name);
        EXPECT_TRUE(kes::test::WriteBytes(path, kes::test::Encode(kes::test::Picture(width, height), img::kFormatPng)));
        // A failed add is reported by the check below, but the id is still returned and the test
        // runs on with it.
        const std::int32_t id = m_doc->AddImageFile(path, -1, false, false, false);
        EXPECT_GT(id, 0) << m_doc->m_strAddError.toStdString();
        return id;
    }
    // The selection holds positions in the main set, not record ids, so the set is opened first
    // and each id looked up in it. The order of the ids only decides which record ends up current,
    // namely the last one. A failed ASSERT here leaves this helper, not the calling test.
    void Select(std::initializer_list<std::int32_t> ids)
    {
        ASSERT_TRUE(m_doc->m_mainSet.Open());
        m_doc->m_selection.RemoveAll(false);
        for (const std::int32_t id : ids) {
            const int position = m_doc->m_mainSet.FindID(id);
            m_doc->m_selection.AddRange(position, position);
            m_doc->m_selection.m_nCurrent = position;
        }
    }
    // Reads the format from the file's content rather than its name, which lets a test notice a
    // JPEG stored as pic.png. A file that cannot be read gives -1.
    static int Format(const QString& path)
    {
        img::FileInformation info;
        return img::FileInfo(path, info) == 0 ? info.format : -1;
    }
    // Answers the confirm-all questions with these buttons, in order, keeping their texts.
    void AnswerQuestions(std::deque<int> buttons)
    {
        // Call this before the command: the modal dialog runs its own event loop, and only there
        // can the timer find it and click. Queue a button for each question expected, since a
        // dialog without one stays open and the command keeps waiting. A new call replaces the
        // remaining buttons.
        m_buttons = std::move(buttons);
        auto* timer = new QTimer(m_pMainFrame);
        QObject::connect(timer, &QTimer::timeout, timer, [this] {
            auto* dialog = qobject_cast<CConfirmAllDlg*>(QApplication::activeModalWidget());
            if (!dialog || m_buttons.empty())
                return;
            // The text is taken before the click, which ends the dialog, and the button leaves the
            // queue first so that it cannot be used twice.
            m_questions << dialog->GetDlgItemText(CConfirmAllDlg::IDC_MESSAGE);
            const int id = m_buttons.front();
            m_buttons.pop_front();
            static_cast<QPushButton*>(dialog->GetDlgItem(id))->click();
        });
        timer->start(5);
    }
    int ChangedHints() const
    {
        // The log is shared and also collects hints from cataloguing, so tests clear it just
        // before the command they want to count.
        return int(kes::test::RecordingView::Log().filter(QStringLiteral(":%1").arg(HINT_RECORD_CHANGED)).size());
    }

    BatchConversionSettings m_settings;  // what the settings dialog gives
    QMdiSubWindow* m_sub = nullptr;  // the collection's thumbnail window
    // Buttons still to be clicked, taken from the front.
    std::deque<int> m_buttons;
    // Texts of the questions answered so far; tests clear it between commands.
    QStringList m_questions;
};

// Converted files get their names, size, the source's times and mode, and the records follow
// them when asked; a file below the minimum size is skipped but still announced.
TEST_F(FileConversionTest, ConvertsResizesKeepsTimesAndMovesRecords)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.png"), 800, 400);
    const std::int32_t b = Catalogue(QStringLiteral("b.png"), 40, 30);
    // A time far in the past cannot be mistaken for the moment of conversion. The mode 0640 below
    // serves the same end: group may read, others may not, which the later permission check tests
    // bit by bit.
    const struct utimbuf old {1000000000, 1000000000};
    ASSERT_EQ(::utime(QFile::encodeName(Src("a.png")).constData(), &old), 0);
    ASSERT_EQ(::chmod(QFile::encodeName(Src("a.png")).constData(), 0640), 0);
    // With width 400 and no enlarging, a goes from 800 x 400 to 400 x 200, while b at 40 x 30
    // keeps its size but is still converted.
    m_settings.nResizeMode = 2;
    m_settings.nWidth = 400;
    m_settings.bResizeAlways = false;
    m_settings.bUpdateCollection = true;
    Select({a, b});
    kes::test::RecordingView::Log().clear();
    m_doc->OnFileConversion();

    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Format(Dst("a.jpg")), img::kFormatJpeg);
    DIB converted;
    ASSERT_TRUE(converted.Load(Dst("a.jpg"), 0));
    EXPECT_EQ(converted.GetWidth(), 400);
    EXPECT_EQ(converted.GetHeight(), 200);
    ASSERT_TRUE(converted.Load(Dst("b.jpg"), 0));
    EXPECT_EQ(converted.GetWidth(), 40);  // small enough and never enlarged
    const QFileInfo info(Dst("a.jpg"));
    EXPECT_EQ(info.lastModified().toSecsSinceEpoch(), 1000000000);
    EXPECT_EQ(int(info.permissions() & (QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup | QFile::ReadOther)),
              int(QFile::ReadUser | QFile::WriteUser | QFile::ReadGroup));
    EXPECT_EQ(Location(a), Dst("a.jpg"));
    EXPECT_EQ(Location(b), Dst("b.jpg"));
    EXPECT_EQ(Format(Src("a.png")), img::kFormatPng);  // the sources stay
    // At least one hint for each of the two moved records.
    EXPECT_GE(ChangedHints(), 2);
    EXPECT_TRUE(m_doc->m_filePaths.isEmpty());

    // 50 KB against a minimum of 100 KB: skipped silently, still announced.
    QFile::remove(Dst("a.jpg"));
    // The record of b was moved above, so dst/b.jpg is now the source and also the target. No
    // button is queued for an overlap question: the size limit has to drop the file before one is
    // asked.
    m_settings.nThresholdKB = 100;
    m_settings.bUpdateCollection = false;
    QByteArray big = kes::test::Encode(kes::test::Picture(64, 48), img::kFormatPng);
    // Zeros after the PNG data bring the file to exactly 51200 bytes. Its content is PNG under a
    // .jpg name, so a conversion would show in the byte comparison below.
    big.append(QByteArray(50 * 1024 - big.size(), '\0'));
    ASSERT_TRUE(kes::test::WriteBytes(Dst("b.jpg"), big));
    Select({b});
    kes::test::RecordingView::Log().clear();
    m_doc->OnFileConversion();
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(Bytes(Dst("b.jpg")), big);
    EXPECT_GT(ChangedHints(), 0);
}

// The same file by case or through a link raises the overlap question; only Yes writes over
// the source. An existing other target asks the overwrite question, answered once for all.
TEST_F(FileConversionTest, OverlapByCaseAndByLinkAsksBeforeWritingOverTheSource)
{
    const std::int32_t a = Catalogue(QStringLiteral("pic.png"));
    m_settings.strFolder = m_src;
    // The target becomes src/pic.PNG, which differs from the source only in case and must still
    // count as the same file.
    m_settings.strSuffix = QStringLiteral("PNG");
    m_settings.nExtensionMode = 0;
    const QByteArray original = Bytes(Src("pic.png"));
    Select({a});
    AnswerQuestions({fw::IDNO});
    m_doc->OnFileConversion();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].startsWith(QStringLiteral("Source and destination files overlap\n") + Src("pic.png")));
    EXPECT_EQ(Bytes(Src("pic.png")), original);
    EXPECT_FALSE(QFileInfo::exists(Src("pic.PNG")));

    // Through a link to the source's folder, keeping the name.
    ASSERT_TRUE(QFile::link(m_src, m_dir.filePath(QStringLiteral("link"))));
    m_settings.strFolder = m_dir.filePath(QStringLiteral("link"));
    // Mode 2 makes the target link/pic.png: another path, but the same file on disk as the source.
    m_settings.nExtensionMode = 2;
    m_questions.clear();
    AnswerQuestions({fw::IDYES});
    m_doc->OnFileConversion();
    ASSERT_EQ(m_questions.size(), 1);
    EXPECT_TRUE(m_questions[0].startsWith(QStringLiteral("Source and destination files overlap")));
    // After Yes the source itself holds the JPEG, still under its .png name.
    EXPECT_EQ(Format(Src("pic.png")), img::kFormatJpeg);
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();

    // Two existing targets: "No to all" skips both with one question.
    const std::int32_t b = Catalogue(QStringLiteral("b.png")), c = Catalogue(QStringLiteral("c.png"));
    m_settings.strFolder = m_dst;
    m_settings.nExtensionMode = 0;
    m_settings.strSuffix = QStringLiteral("jpg");
    ASSERT_TRUE(kes::test::WriteBytes(Dst("b.jpg"), "old b") && kes::test::WriteBytes(Dst("c.jpg"), "old c"));
    Select({b, c});
    m_questions.clear();
    AnswerQuestions({CConfirmAllDlg::IDC_NO_TO_ALL});
    m_doc->OnFileConversion();
    // Just b is asked about; the answer also covers c, whose old content is checked below.
    EXPECT_EQ(m_questions, QStringList{Dst("b.jpg") + QStringLiteral("\nOverwrite existing file?")});
    EXPECT_EQ(Bytes(Dst("b.jpg")), "old b");
    EXPECT_EQ(Bytes(Dst("c.jpg")), "old c");
}

// A conversion that fails over its own source leaves the source whole; Retry tries the file
// again, Ignore goes on with the next, Abort ends the command.
TEST_F(FileConversionTest, FailureKeepsTheSourceAndRetryRepeatsTheFile)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.png")), b = Catalogue(QStringLiteral("b.png"));
    // Writing into the source folder under the same name makes each target its own source, so a
    // failed write would destroy the picture if it went straight into that file.
    m_settings.strFolder = m_src;
    m_settings.nExtensionMode = 2;
    m_settings.nFormat = img::kFormatBmp;  // an uncompressed BMP, larger than the files may grow
    const QByteArray original = Bytes(Src("a.png"));
    Select({a, b});
    m_answers = {fw::IDRETRY, fw::IDABORT};
    // One button has to serve both attempts at a, so Yes to all must still hold when Retry repeats
    // the file.
    AnswerQuestions({CConfirmAllDlg::IDC_YES_TO_ALL});
    {
        // The disk is full, as far as this process can tell.
        struct rlimit saved {};
        ASSERT_EQ(::getrlimit(RLIMIT_FSIZE, &saved), 0);
        // Exceeding the file size limit raises SIGXFSZ, which ends the process by default. With
        // the signal ignored, the write fails with an error that the command can report.
        const auto oldHandler = std::signal(SIGXFSZ, SIG_IGN);
        struct rlimit small = saved;
        // Only the soft limit is lowered, so the process may raise it again afterwards. At three
        // bytes a pixel, 64 x 48 needs 9216 bytes, well over these 4096.
        small.rlim_cur = 4096;
        ASSERT_EQ(::setrlimit(RLIMIT_FSIZE, &small), 0);
        m_doc->OnFileConversion();
        ::setrlimit(RLIMIT_FSIZE, &saved);
        // Limit and handler apply to the whole process, so both are put back before the results
        // are checked.
        std::signal(SIGXFSZ, oldHandler);
    }
    ASSERT_EQ(m_boxes.size(), 2u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(BoxTexts()[0].startsWith(QStringLiteral("Could not copy ") + Src("a.png") + QLatin1Char('\n')));
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Copy Files"));
    EXPECT_EQ(BoxTexts()[1], BoxTexts()[0]);  // the same file again, then Abort: b is not tried
    EXPECT_EQ(Bytes(Src("a.png")), original);
    // Exactly the two sources remain, so the failed attempts left no partial or temporary file
    // behind.
    EXPECT_EQ(QDir(m_src).entryList(QDir::Files), (QStringList{QStringLiteral("a.png"), QStringLiteral("b.png")}));

    // A missing source: Retry after it is back converts it.
    m_settings.nFormat = img::kFormatJpeg;
    m_settings.strFolder = m_dst;
    m_settings.nExtensionMode = 0;
    ASSERT_TRUE(QFile::rename(Src("a.png"), Src("away.png")));
    Select({a});
    m_boxes.clear();
    m_answers = {fw::IDRETRY};
    // The handler calls m_onBox before it takes the answer, so the file is back in place by the
    // time Retry takes effect.
    m_onBox = [this](const fw::MessageBoxRequest&) { QFile::rename(Src("away.png"), Src("a.png")); };
    m_doc->OnFileConversion();
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("The file could not be opened"));
    EXPECT_EQ(Format(Dst("a.jpg")), img::kFormatJpeg);
}

// A free angle turns the picture after the load; the JPEG quality of a conversion does not
// stay with later saves.
TEST_F(FileConversionTest, FreeAngleTurnsAndQualityDoesNotLeak)
{
    ASSERT_TRUE(kes::test::WriteBytes(Src("w.png"), kes::test::Encode(kes::test::Picture(100, 20), img::kFormatPng)));
    BatchConversionSettings s;
    s.nFormat = img::kFormatJpeg;
    s.nJpegQuality = 20;
    s.nRotation = 45;
    int before = 0;
    // The quality is a setting of the imaging library that outlives a single save. It is read
    // before and after a conversion at quality 20 to show that the old value returns.
    ASSERT_EQ(img::GetControl(img::kCtrlJpegQuality, before), 0);
    QString error;
    ASSERT_TRUE(ConvertImageFile(s, Src("w.png"), Dst("w.jpg"), error)) << error.toStdString();
    DIB turned;
    ASSERT_TRUE(turned.Load(Dst("w.jpg"), 0));
    // Both sides of the turned bounding box are (100 + 20) x sin 45°, about 84.9; the loose limits
    // leave room for rounding.
    EXPECT_GT(turned.GetHeight(), 70);  // a 100 x 20 strip at 45 degrees is about 85 high
    EXPECT_NEAR(turned.GetWidth(), turned.GetHeight(), 2);
    int after = 0;
    ASSERT_EQ(img::GetControl(img::kCtrlJpegQuality, after), 0);
    EXPECT_EQ(after, before);
    s.nRotation = 90;
    ASSERT_TRUE(ConvertImageFile(s, Src("w.png"), Dst("q.jpg"), error));
    ASSERT_TRUE(turned.Load(Dst("q.jpg"), 0));
    // A quarter turn swaps the sides exactly, with no margin added.
    EXPECT_EQ(std::make_pair(turned.GetWidth(), turned.GetHeight()), std::make_pair(20, 100));
    EXPECT_FALSE(ConvertImageFile(s, Src("missing.png"), Dst("m.jpg"), error));
}

// ---- the launchers -----------------------------------------------------------------------------

class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    // QDesktopServices calls this by its name, so it must remain a slot. That is why the class
    // needs Q_OBJECT and the .moc include at the end.
    void Open(const QUrl& url) { urls << url; }
};

// The outside slide show is found on PATH only and gets the files as arguments.
TEST_F(FileConversionTest, LumettaIsFoundOnPathOnly)
{
    // The space in the second name shows whether a path arrives as one argument.
    const std::int32_t a = Catalogue(QStringLiteral("a.png")), b = Catalogue(QStringLiteral("b b.png"));
    Select({a, b});
    const QByteArray savedPath = qgetenv("PATH");
    const QString bin = m_dir.filePath(QStringLiteral("bin"));
    const QString out = m_dir.filePath(QStringLiteral("args.txt"));
    ASSERT_TRUE(QDir().mkpath(bin));
    // Writes one argument per line to a .part file and renames it when done, so the wait below
    // cannot see a half-written list.
    const QByteArray script = "#!/bin/sh\nfor a in \"$@\"; do echo \"$a\"; done > '" + QFile::encodeName(out) + ".part'\nmv '" +
                              QFile::encodeName(out) + ".part' '" + QFile::encodeName(out) + "'\n";
    // In the current folder only: not found, however PATH names that folder.
    ASSERT_TRUE(kes::test::WriteBytes(m_src + QStringLiteral("/lumetta32.exe"), script));
    // It is made executable so that the failure below comes from where the program lies, not from
    // missing rights.
    ASSERT_TRUE(QFile::setPermissions(m_src + QStringLiteral("/lumetta32.exe"), QFile::ReadOwner | QFile::ExeOwner | QFile::WriteOwner));
    const QString savedCwd = QDir::currentPath();
    QDir::setCurrent(m_src);
    // Three entries that are not absolute: the dot, an empty one, which by convention also means
    // the current folder, and a relative name.
    qputenv("PATH", ".::bin");
    m_doc->OnLumettaSlideShow();
    QDir::setCurrent(savedCwd);
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("Cannot launch Lumetta.")});
    EXPECT_TRUE(m_doc->m_filePaths.isEmpty());

    ASSERT_TRUE(QFile::copy(m_src + QStringLiteral("/lumetta32.exe"), bin + QStringLiteral("/lumetta32.exe")));
    ASSERT_TRUE(QFile::setPermissions(bin + QStringLiteral("/lumetta32.exe"), QFile::ReadOwner | QFile::ExeOwner));
    // The absolute bin folder comes first; the system folders are kept because the script needs
    // mv.
    qputenv("PATH", QFile::encodeName(bin) + ":/usr/bin:/bin");
    m_boxes.clear();
    m_doc->OnLumettaSlideShow();
    QElapsedTimer wait;
    wait.start();
    // The launched program runs on its own after the command returns, so its output is awaited for
    // up to ten seconds.
    while (!QFileInfo::exists(out) && wait.elapsed() < 10000)
        QThread::msleep(20);
    qputenv("PATH", savedPath);
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(QString::fromLocal8Bit(Bytes(out)), Src("a.png") + QLatin1Char('\n') + Src("b b.png") + QLatin1Char('\n'));
}

// The exports take the selected records of the window's list (a portfolio's from its
// collection's database), report an empty list and a failed site, and open the start page.
TEST_F(FileConversionTest, ExportsTakeTheListAndOpenTheStartPage)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.png")), b = Catalogue(QStringLiteral("b.png"));
    const std::int32_t c = Catalogue(QStringLiteral("c.png"));
    // The order c, a differs from the order of cataloguing, and b is left out, so the ids received
    // below tell the portfolio's list from the collection's.
    ASSERT_GT(CreatePortfolio(m_doc->m_mainSet, QStringLiteral("Best"), {c, a}), 0);
    CKesDoc* best = Open(m_doc->GetPathName() + QStringLiteral("(Portfolio Best)"));
    ASSERT_TRUE(best);
    ASSERT_EQ(best->m_mainSet.GetCount(), 2);

    std::vector<std::int32_t> wizardIds, cardIds;
    CCollectionDatabase* wizardDb = nullptr;
    bool standalone = false;
    bool generated = true;
    CKesDoc::ExportScript script;
    script.wizard = [&](CHTMLExport& e, CCollectionDatabase* db, CRecordIDList& ids) {
        wizardDb = db;
        wizardIds.clear();
        for (int i = 0; i < ids.GetCount(); ++i)
            wizardIds.push_back(*ids.GetAt(i));
        // This path comes back as the address of the start page that the command opens after a
        // successful export.
        e.m_strDestinationPath = QStringLiteral("/tmp/site/default.htm");
        return 1;
    };
    // Captured by reference, so setting generated to false later makes the next export fail
    // without a new script.
    script.generate = [&](CHTMLExport&, CCollectionDatabase*, const CRecordIDList&) { return generated; };
    script.card = [&](CMavEngine&, CCollectionDatabase* db, CRecordIDList& ids, bool alone) {
        cardIds.clear();
        for (int i = 0; i < ids.GetCount(); ++i)
            cardIds.push_back(*ids.GetAt(i));
        standalone = alone;
        // Also holds when the portfolio exports: it has no database of its own to offer, and the
        // collection's must be passed.
        EXPECT_EQ(db, &m_doc->m_db);
        return fw::IDCANCEL;
    };
    CKesDoc::SetExportScript(script);
    UrlCatcher catcher;
    // Takes over file addresses, so the start page is recorded here instead of opening in a
    // browser.
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");

    best->OnWebExport();  // nothing selected: the whole portfolio in its order
    EXPECT_EQ(wizardDb, &m_doc->m_db);
    EXPECT_EQ(wizardIds, (std::vector<std::int32_t>{c, a}));
    best->OnCardExport();
    EXPECT_EQ(cardIds, (std::vector<std::int32_t>{c, a}));
    EXPECT_TRUE(standalone);

    // Opening the portfolio brought its window to the front. The collection's window must be
    // active again for its own list and selection to be exported.
    m_pMainFrame->MdiArea()->setActiveSubWindow(m_sub);
    Select({b, a});
    m_doc->OnWebExport();
    EXPECT_EQ(wizardIds, (std::vector<std::int32_t>{a, b}));  // list order
    // One from the portfolio's export and one from this; the card export, which was cancelled,
    // opened none.
    ASSERT_EQ(catcher.urls.size(), 2);
    EXPECT_EQ(catcher.urls.last(), QUrl::fromLocalFile(QStringLiteral("/tmp/site/default.htm")));
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();

    generated = false;
    m_doc->OnWebExport();
    EXPECT_EQ(BoxTexts(), QStringList{QStringLiteral("The web site could not be made.")});
    // The catcher is a local object, so the handler must be removed before the test ends.
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));

    // An empty list: message 151 and no dialog.
    ASSERT_GT(CreatePortfolio(m_doc->m_mainSet, QStringLiteral("Empty"), {}), 0);
    CKesDoc* empty = Open(m_doc->GetPathName() + QStringLiteral("(Portfolio Empty)"));
    ASSERT_TRUE(empty);
    ASSERT_EQ(empty->m_mainSet.GetCount(), 0);
    m_boxes.clear();
    // A value that is no record id: it survives only if the card callback is not called.
    cardIds = {-1};
    empty->OnCardExport();
    empty->OnWebExport();
    EXPECT_EQ(BoxTexts(), QStringList(2, QStringLiteral("There are no records to export.")));
    EXPECT_EQ(cardIds, std::vector<std::int32_t>{-1});
}

}  // namespace

#include "FileConversionTest.moc"
