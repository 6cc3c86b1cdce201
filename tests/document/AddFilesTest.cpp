// Adding files as records: folder expansion, cataloguing one file (pictures, icons, programs,
// refusals, camera tags, folder keywords, fast add, failures that leave nothing behind), and
// the whole intake driven through the Acquire dialog and the failure prompt.

#include "DocumentTestSupport.h"

#include "tests/media/MediaTestSupport.h"

#include "app/KesApp.h"
#include "database/DirectQuery.h"
#include "database/KeywordOperations.h"
#include "document/ContinueDlg.h"
#include "document/RangeHint.h"
#include "media/ImageError.h"
#include "platform/framework/FormatMessage.h"
#include "platform/imaging/Imaging.h"

#include <QAbstractButton>
#include <QApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QTimer>

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <deque>
#include <functional>

using namespace kes::test;
using platform::framework::Dialog;

namespace {

// The template number that the answer queue expects for the dialog AddFiles opens. A dialog with
// another number at the head of the queue fails the test.
constexpr unsigned kAcquireTemplate = 1648;

// Records the kind and first record of the hints that tell of records.
class HintView : public platform::framework::View {
public:
    // The cast gives null for an update without a hint and for hints of other types, so both are
    // passed over along with the range hints of other kinds. Expected lists in the tests therefore
    // name just these three kinds.
    void OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object* pHint) override
    {
        const auto* h = dynamic_cast<const CRangeHint*>(pHint);
        if (!h || (h->kind != HINT_RECORD_ADDED && h->kind != HINT_MAKE_CURRENT && h->kind != HINT_RELOAD_ALL))
            return;
        // The hint is recorded before the callback runs. The callback runs inside the
        // notification, while the document is still busy adding, which lets a test raise the abort
        // flag in the middle of an intake.
        hints.emplace_back(h->kind, h->first);
        if (onHint)
            onHint(*h);
    }
    std::vector<std::pair<int, int>> hints;
    std::function<void(const CRangeHint&)> onHint;
};

// Each test starts with an open, empty SQLite collection and an empty files folder. Files are made
// with Write or Picture, added through m_doc, and the outcome is read back from the tables with
// Ids and Tags, from the record set with Keywords and Location, and from the hints a watched view
// receives.
class AddFilesTest : public DocumentTest {
protected:
    void SetUp() override
    {
        DocumentTest::SetUp();
        // The limit on the thumbnail's longer side. The expected thumbnail sizes are worked out
        // from it: a picture of 200 x 100 becomes 128 x 64.
        theApp.m_nAcquireThumbSize = 128;
        theApp.m_bCompressThumbs = true;
        m_doc = Open(CreateCollection(Engine::SQLite));
        ASSERT_TRUE(m_doc) << BoxTexts().join('\n').toStdString();
        m_files = m_dir.filePath(QStringLiteral("files"));
        ASSERT_TRUE(QDir().mkpath(m_files));
    }
    void TearDown() override
    {
        // AddView was given a bare pointer, so the view has to leave its document before it is
        // freed, and before the base class tears down. The document is asked of the view because
        // it need not be m_doc: one test watches a portfolio.
        if (m_view)
            m_view->GetDocument()->RemoveView(m_view.get());
        m_view.reset();
        DocumentTest::TearDown();
    }

    // A file under the files folder (folders made as needed).
    QString Write(const QString& name, const QByteArray& bytes)
    {
        // A slash in the name makes subfolders, as in "apps/TOOL.EXE". A failed write is reported
        // but the path is still returned, so the test goes on to its own checks.
        const QString path = m_files + QLatin1Char('/') + name;
        QDir().mkpath(QFileInfo(path).path());
        EXPECT_TRUE(WriteBytes(path, bytes)) << name.toStdString();
        return path;
    }
    QString Picture(const QString& name, int format = platform::imaging::kFormatJpeg, int w = 64, int h = 48)
    {
        // The qualified name is needed, since plain Picture means this method inside the class.
        // The format comes from the argument and not from the name, so a caller that wants a real
        // TIFF in "f.tif" has to pass the TIFF format too.
        return Write(name, Encode(kes::test::Picture(w, h), format));
    }
    // Call it once per test. A second call would free the first view while its document still
    // lists it.
    HintView& Watch(CKesDoc* doc)
    {
        m_view = std::make_unique<HintView>();
        doc->AddView(m_view.get());
        return *m_view;
    }
    std::vector<std::int32_t> Ids(const QString& sql)
    {
        // Sorted so that the comparison does not depend on the order in which the database returns
        // rows. Expected lists have to be in ascending order. The query runs on m_doc even when a
        // test adds through another document.
        std::vector<std::int32_t> ids = QueryIds(m_doc, sql);
        std::sort(ids.begin(), ids.end());
        return ids;
    }
    int Tags(std::int32_t id)
    {
        // Read straight from the table and not through the record set, so it also works for a fast
        // added record that the set does not list yet. A failed query reports a failure and leaves
        // 0.
        std::int32_t tags = 0;
        EXPECT_TRUE(QueryNumber(m_doc->GetRootDatabase(), QStringLiteral("SELECT TAGS FROM KesData WHERE ID = %1").arg(id), &tags));
        return tags;
    }
    QStringList Keywords(std::int32_t id)
    {
        QString text;
        GetRecordKeywords(m_doc->m_mainSet, text, id);
        // The keywords come as one text with tabs between them. Skipping empty parts makes a
        // record without keywords an empty list and not a list with one empty string.
        return text.split(QLatin1Char('\t'), Qt::SkipEmptyParts);
    }
    QString Location(std::int32_t id)
    {
        QString location, volume;
        m_doc->m_mainSet.ReadPath(id, location, volume);
        return location;
    }

    // Answers the modal dialogs of the framework as they come up, in order: each answer names
    // the template it expects and what to do with it. A dialog nobody expects fails the test.
    struct Answer {
        // Compared with the template of the dialog on screen before act is called, so act can rely
        // on the controls of that template.
        unsigned templateId;
        std::function<void(Dialog&)> act;
    };
    void AnswerDialogs(std::deque<Answer> answers)
    {
        // Call this before the code that opens the dialogs: a modal dialog keeps its caller
        // waiting in an event loop of its own, and the timer has to be running by then to fire
        // inside it. A later call in the same test replaces the queue and keeps the timer.
        m_answers = std::move(answers);
        if (m_pTimer)
            return;
        m_pTimer = new QTimer(m_doc);
        QObject::connect(m_pTimer, &QTimer::timeout, [this] {
            auto* dlg = dynamic_cast<Dialog*>(QApplication::activeModalWidget());
            // Nothing to answer on this tick: no framework dialog is up, it is not shown yet, or
            // its answer is already on the way.
            if (!dlg || !dlg->isVisible() || dlg == m_pAnswered)
                return;
            if (m_answers.empty() || m_answers.front().templateId != dlg->TemplateId()) {
                ADD_FAILURE() << "unexpected dialog " << dlg->TemplateId();
                // The dialog is cancelled so that the waiting caller returns and the test ends
                // with a failure and does not hang.
                dlg->EndDialog(platform::framework::IDCANCEL);
                return;
            }
            // The answer leaves the queue now but runs from a later event. Until then this mark
            // keeps further ticks from spending the next answer on the same dialog.
            m_pAnswered = dlg;
            const Answer answer = m_answers.front();
            m_answers.pop_front();
            // With the dialog as context the call is dropped if the dialog is destroyed first, so
            // act is not given a dead pointer.
            QTimer::singleShot(0, dlg, [this, dlg, answer] {
                // Cleared before acting, because the next dialog may be created at the same
                // address and would otherwise be taken for the one already answered. The retry
                // case shows the same kind of prompt twice in a row.
                m_pAnswered = nullptr;
                answer.act(*dlg);
            });
        });
        m_pTimer->start(10);
    }
    static std::function<void(Dialog&)> Click(int id)
    {
        return [id](Dialog& dlg) {
            auto* button = qobject_cast<QAbstractButton*>(dlg.GetDlgItem(id));
            // A fatal assertion leaves just this lambda, which is enough to keep a null button
            // from being clicked. The dialog then stays open.
            ASSERT_TRUE(button) << id;
            button->click();
        };
    }
    // The failure prompt: keeps its message, then answers with a button.
    std::function<void(Dialog&)> Prompt(int button)
    {
        return [this, button](Dialog& dlg) {
            // The message is read before the click, since the click can close the dialog. Each
            // prompt adds one entry, so the list also counts how often the user was asked.
            m_prompts << dlg.GetDlgItemText(CContinueDlg::IDC_MESSAGE);
            Click(button)(dlg);
        };
    }
    // The Acquire dialog: the check boxes set as given, then the list confirmed.
    static std::function<void(Dialog&)> Confirm(bool folderKeywords, bool skipCatalogued = false)
    {
        return [=](Dialog& dlg) {
            // Both boxes are set either way, so the result does not depend on the state in which
            // the dialog opens.
            dlg.CheckDlgButton(1173, folderKeywords ? 1 : 0);
            dlg.CheckDlgButton(1272, skipCatalogued ? 1 : 0);
            Click(1307)(dlg);
        };
    }

    CKesDoc* m_doc = nullptr;
    QString m_files;
    // Null unless the test called Watch. The fixture owns the view, the document just refers to
    // it.
    std::unique_ptr<HintView> m_view;
    // The front is the next answer due. An empty queue after an intake shows that each expected
    // dialog did come up.
    std::deque<Answer> m_answers;
    // The dialog whose answer is scheduled but has not run yet, otherwise null.
    Dialog* m_pAnswered = nullptr;
    // Created on the first AnswerDialogs call and owned by m_doc as its parent.
    QTimer* m_pTimer = nullptr;
    QStringList m_prompts;
};

using Hints = std::vector<std::pair<int, int>>;

}  // namespace

// GoogleTest finds PrintTo by argument-dependent lookup, so it has to stand in the namespace of
// QStringList. These macros reopen that namespace when Qt is built inside one and expand to
// nothing otherwise.
QT_BEGIN_NAMESPACE
// Lists of paths read as paths in failure messages.
inline void PrintTo(const QStringList& list, std::ostream* os)
{
    *os << "{" << list.join(QStringLiteral(", ")).toStdString() << "}";
}
QT_END_NAMESPACE

TEST(AddFilesRules, ExtensionListsAndFolderKeywords)
{
    // Case does not count, but the whole extension must agree: "a.tiff" is not taken by "*.tif",
    // nor "a.jp" by "*.jpg". A leading dot alone starts no extension, so ".jpg" fails while
    // ".hidden.jpg" passes. Of the pattern "x*.wav" just the part from the dot matters, and a dot
    // in a folder's name is ignored. An empty list matches nothing here, unlike in ExpandFolders.
    const struct {
        const char* name;
        const char* list;
        bool match;
    } cases[] = {
        {"a.JPG", "*.jpg;*.tif", true},   {"a.tif", "*.jpg;*.tif", true},  {"a.tiff", "*.jpg;*.tif", false},
        {"a.jp", "*.jpg", false},         {"README", "*.jpg", false},      {".jpg", "*.jpg", false},
        {".hidden.jpg", "*.jpg", true},   {"a.b.jpg", "*.jpg", true},      {"README", "*.*", true},
        {"/pic.tif/x", "*.tif", false},   {"a.wav", "x*.wav", true},       {"a.jpg", "", false},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CKesDoc::MatchesExtensionList(QString::fromUtf8(c.name), QString::fromUtf8(c.list)), c.match) << c.name << " " << c.list;

    // The folder names become keywords in path order, without the file name. The doubled slash of
    // a network path gives no empty keyword.
    EXPECT_EQ(CKesDoc::FolderKeywords(QStringLiteral("/Photos/2001/a.jpg")), (QStringList{"Photos", "2001"}));
    EXPECT_EQ(CKesDoc::FolderKeywords(QStringLiteral("//srv/share/b.tif")), (QStringList{"srv", "share"}));
    EXPECT_EQ(CKesDoc::FolderKeywords(QStringLiteral("/a.jpg")), QStringList{});
    EXPECT_EQ(CKesDoc::FolderKeywords(QStringLiteral("a.jpg")), QStringList{});

    // The folders of the home and of the file system's mount point are no keywords: the
    // deepest of them that holds the path is left out.
    const QStringList alice{"/home/alice", "/"};
    // A skipped folder matches whole names: "/home/alice" is not a prefix of "/home/alicia", so
    // there just "/" applies and the three folders stay. A trailing slash makes no difference. In
    // the last case both folders hold the path and the deeper one wins, so "mnt" and "card" are
    // dropped as well.
    const struct {
        const char* path;
        QStringList skipped;
        QStringList keywords;
    } below[] = {
        {"/home/alice/Pictures/2001/a.jpg", alice, {"Pictures", "2001"}},
        {"/home/alice/a.jpg", alice, {}},
        {"/home/alicia/Pictures/a.jpg", alice, {"home", "alicia", "Pictures"}},
        {"/media/alice/CARD/DCIM/100CANON/a.jpg", {"/home/alice", "/media/alice/CARD"}, {"DCIM", "100CANON"}},
        {"/home/alice/mnt/card/DCIM/a.jpg", {"/home/alice/", "/home/alice/mnt/card"}, {"DCIM"}},
    };
    for (const auto& c : below)
        EXPECT_EQ(CKesDoc::FolderKeywords(QString::fromUtf8(c.path), c.skipped), c.keywords) << c.path;
    const QByteArray home = qgetenv("HOME");
    QTemporaryDir fakeHome;
    // Called without a list, the function has to find the home by itself. If it did not, the
    // folders leading to the temporary home would show up as extra keywords. The old value is put
    // back for the tests that run after this one in the same process.
    qputenv("HOME", fakeHome.path().toUtf8());
    EXPECT_EQ(CKesDoc::FolderKeywords(fakeHome.filePath(QStringLiteral("Pictures/2001/a.jpg"))), (QStringList{"Pictures", "2001"}));
    qputenv("HOME", home);
}

TEST_F(AddFilesTest, FoldersExpandInOrderOnceEachAndPastWhatCannotBeRead)
{
    const QString a = Picture(QStringLiteral("top/a.jpg"));
    const QString b = Picture(QStringLiteral("top/B.JPG"));
    Write(QStringLiteral("top/notes.txt"), "text");
    const QString d = Picture(QStringLiteral("top/sub/d.jpg"));
    const QString f = Picture(QStringLiteral("top/other/f.tif"), platform::imaging::kFormatTiff);
    const QString top = m_files + QStringLiteral("/top");
    // A link back up the tree and a second way into a folder are followed once; a pipe is no
    // file to catalogue, whatever its name.
    ASSERT_EQ(::symlink(qPrintable(top), qPrintable(top + QStringLiteral("/sub/loop"))), 0);
    // The name sorts after "sub", so the folder is reached under its real name first and d.jpg is
    // expected as "top/sub/d.jpg".
    ASSERT_EQ(::symlink(qPrintable(top + QStringLiteral("/sub")), qPrintable(top + QStringLiteral("/zlink"))), 0);
    // Opening a pipe to read it would wait for a writer, so one that got into the list could hang
    // the intake.
    ASSERT_EQ(::mkfifo(qPrintable(top + QStringLiteral("/pipe.jpg")), 0600), 0);
    const QString locked = m_files + QStringLiteral("/top/locked");
    Picture(QStringLiteral("top/locked/e.jpg"));
    // A folder that cannot be read is passed over and must not end the expansion. Its rights are
    // given back right after the call so that the temporary folder can be removed.
    ASSERT_EQ(::chmod(qPrintable(locked), 0), 0);
    const QString single = m_files + QStringLiteral("/single.txt");

    // The trailing slash must not lead to doubled slashes in the results, and "sub", named here
    // and also found below "top", must give its file once.
    QStringList list{top + QLatin1Char('/'), single, top + QStringLiteral("/sub")};
    CKesDoc::ExpandFolders(list, QString());
    ::chmod(qPrintable(locked), 0700);
    // Plain files from the list come first, then the files directly in "top", then those of its
    // subfolders in name order: locked, other, sub. Sorting ignores case, since by character code
    // "B.JPG" would come before "a.jpg". With an empty extension list notes.txt is left out.
    QStringList expected{single, a, b};
    if (::geteuid() == 0)  // the super-user reads every folder
        expected << locked + QStringLiteral("/e.jpg");
    expected << f << d;
    EXPECT_EQ(list, expected);

    // An extension list of the caller's; "*.*" takes every file.
    list = QStringList{top + QStringLiteral("/other"), top + QStringLiteral("/sub")};
    CKesDoc::ExpandFolders(list, QStringLiteral("*.tif"));
    // The link in "sub" leads back to "top" and from there to "other" again, yet the TIFF is
    // listed once because that folder was already visited. The JPEG in "sub" fails the filter.
    EXPECT_EQ(list, QStringList{f});
    const QString notes = Write(QStringLiteral("top/other/notes"), "no extension");
    list = QStringList{top + QStringLiteral("/other")};
    CKesDoc::ExpandFolders(list, QStringLiteral("*.*"));
    EXPECT_EQ(list, (QStringList{f, notes}));

    // Esc stops the expansion; what is not a folder stays.
    list = QStringList{top, single};
    // The flag is raised before the call, so the expansion stops at once and the folder leaves the
    // list without giving any files. The call also lowers the flag, otherwise the next operation
    // would stop as well.
    theApp.m_bAbort = true;
    CKesDoc::ExpandFolders(list, QString());
    EXPECT_FALSE(theApp.m_bAbort);
    EXPECT_EQ(list, QStringList{single});
}

TEST_F(AddFilesTest, FilesNamedOutsideTheEncodingAreReportedNotLost)
{
    // A name in another encoding (Latin-1 "café.jpg" on a UTF-8 system), as old cards carry.
    const QString folder = m_files + QStringLiteral("/old");
    const QString good = Picture(QStringLiteral("old/b.jpg"));
    // The name is joined as bytes and the file made with open, because a QString path would be
    // written in UTF-8 and could not carry the lone byte E9.
    const QByteArray raw = QFile::encodeName(folder) + QByteArray("/caf\xE9.jpg");
    const int fd = ::open(raw.constData(), O_CREAT | O_WRONLY, 0644);
    ASSERT_GE(fd, 0);
    ::close(fd);

    QStringList list{folder};
    CKesDoc::ExpandFolders(list, QString());
    ASSERT_EQ(list.size(), 2);
    EXPECT_EQ(list[0], good);
    // Just the start is compared, as the lone byte has no faithful form in a QString. The entry
    // has to be in the list all the same, so that the user hears of the file.
    EXPECT_TRUE(list[1].startsWith(folder + QStringLiteral("/caf"))) << list[1].toStdString();

    // Cataloguing it fails with a reason the user can act on, like any other failed file.
    EXPECT_EQ(m_doc->AddImageFile(list[1], -1, false, false, false), -1);
    EXPECT_TRUE(m_doc->m_strAddError.contains(QStringLiteral("encoding"))) << m_doc->m_strAddError.toStdString();
    EXPECT_TRUE(Ids(QStringLiteral("SELECT ID FROM KesData")).empty());
}

TEST_F(AddFilesTest, DamagedPicturesAreJudgedByTheFileNamesOwnExtension)
{
    // The four bytes that begin a JPEG file and 14 characters of text, 18 in all: it looks like a
    // picture at first but cannot be decoded.
    const QByteArray notAPicture("\xFF\xD8\xFF\xE0 not a picture", 18);
    for (const char* name : {"damaged.jpeg", "scan.TIFF", "DSC_0001.JPG"}) {
        // The result 0 means a picture file that could not be decoded, as against -1 for a file
        // that is refused or fails otherwise. Both leave a reason in m_strAddError and no record.
        EXPECT_EQ(m_doc->AddImageFile(Write(QString::fromLatin1(name), notAPicture), -1, false, false, false), 0) << name;
        EXPECT_FALSE(m_doc->m_strAddError.isEmpty()) << name;
    }
    EXPECT_TRUE(Ids(QStringLiteral("SELECT ID FROM KesData")).empty());
    // A page saved with its pictures keeps them in "page.png-files": a text there is no picture.
    const std::int32_t text = m_doc->AddImageFile(Write(QStringLiteral("page.png-files/notes.txt"), "notes"), -1, false, false, false);
    EXPECT_GT(text, 0) << m_doc->m_strAddError.toStdString();
    EXPECT_EQ(Tags(text) & TAGS_BIT9, 0);
}

TEST_F(AddFilesTest, ACollectionWithoutThumbnailsTakesFilesWithoutThem)
{
    // The collection file says that the database keeps no thumbnails, and it has no table.
    m_doc->GetRootDatabase()->m_bThumbTable = false;
    Exec(m_doc, QStringLiteral("DROP TABLE KesThum"));
    const QString jpeg = Picture(QStringLiteral("a.jpg"), platform::imaging::kFormatJpeg, 80, 60);
    const QString text = Write(QStringLiteral("notes.txt"), "notes");
    const std::int32_t picture = m_doc->AddImageFile(jpeg, -1, false, false, false);
    ASSERT_GT(picture, 0) << m_doc->m_strAddError.toStdString();
    const std::int32_t icon = m_doc->AddImageFile(text, -1, false, false, false);
    ASSERT_GT(icon, 0) << m_doc->m_strAddError.toStdString();
    const std::int32_t fast = m_doc->AddImageFile(jpeg, -1, false, false, true);
    ASSERT_GT(fast, 0) << m_doc->m_strAddError.toStdString();
    // Listed in the order of adding, which works because new ids grow. The fast add of the same
    // picture makes a third record, as skipping catalogued files is off.
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesPath")), (std::vector<std::int32_t>{picture, icon, fast}));
    EXPECT_EQ(Location(picture), jpeg);
    ASSERT_TRUE(m_doc->m_mainSet.MoveToID(picture));
    EXPECT_EQ(m_doc->m_mainSet.GetFieldText(m_doc->m_mainSet.FindSystemColumn(SYSFIELD_IMAGEWIDTH)), QStringLiteral("80"));
    EXPECT_NE(Tags(picture) & TAGS_BIT9, 0);
    // Nothing stored, so nothing shown.
    EXPECT_FALSE(m_doc->GetThumbnail(picture, true));
}

TEST_F(AddFilesTest, OneFileAsPictureIconOrProgramOrNotAtAll)
{
    HintView& view = Watch(m_doc);
    const QString jpeg = Picture(QStringLiteral("a.jpg"), platform::imaging::kFormatJpeg, 200, 100);
    const std::int32_t picture = m_doc->AddImageFile(jpeg, -1, false, false, false);
    ASSERT_GT(picture, 0) << m_doc->m_strAddError.toStdString();
    // The record is announced before it is made current, so a view knows the record by the time it
    // is asked to show it.
    EXPECT_EQ(view.hints, (Hints{{HINT_RECORD_ADDED, picture}, {HINT_MAKE_CURRENT, picture}}));
    EXPECT_NE(Tags(picture) & TAGS_BIT9, 0);
    EXPECT_EQ(Location(picture), jpeg);
    ASSERT_TRUE(m_doc->m_mainSet.MoveToID(picture));
    EXPECT_EQ(m_doc->m_mainSet.GetFieldText(m_doc->m_mainSet.FindSystemColumn(SYSFIELD_FILENAME)), QStringLiteral("a.jpg"));
    EXPECT_EQ(m_doc->m_mainSet.GetFieldText(m_doc->m_mainSet.FindSystemColumn(SYSFIELD_IMAGEWIDTH)), QStringLiteral("200"));
    DIB* cached = m_doc->GetThumbnail(picture, false);
    ASSERT_TRUE(cached);
    // The longer side is brought to 128 and the other follows: 100 * 128 / 200 = 64.
    EXPECT_EQ(cached->GetWidth(), 128);
    EXPECT_EQ(cached->GetHeight(), 64);

    // Files without a picture get the icon of their type, with bit 9 clear; programs too.
    const QString text = Write(QStringLiteral("notes.txt"), "some notes\n");
    const QString exe = Write(QStringLiteral("apps/TOOL.EXE"), "MZ not really");
    const QString script = Write(QStringLiteral("run"), "#!/bin/sh\necho hi\n");
    // The name has no extension, so what lets this file in is being a runnable script. README
    // below has neither and is refused.
    QFile::setPermissions(script, QFile::permissions(script) | QFileDevice::ExeOwner);
    for (const QString& path : {text, exe, script}) {
        const std::int32_t id = m_doc->AddImageFile(path, -1, false, false, false);
        ASSERT_GT(id, 0) << path.toStdString() << ": " << m_doc->m_strAddError.toStdString();
        EXPECT_EQ(Tags(id) & TAGS_BIT9, 0) << path.toStdString();
        DIB* icon = m_doc->GetThumbnail(id, true);
        ASSERT_TRUE(icon) << path.toStdString();
        EXPECT_EQ(icon->GetWidth(), KES_FILE_ICON_SIZE);
    }
    // One picture and three files with icons. The refusals that follow must not change this
    // number.
    const std::vector<std::int32_t> made = Ids(QStringLiteral("SELECT ID FROM KesData"));
    ASSERT_EQ(made.size(), 4u);

    // Not catalogued, and nothing left behind.
    const QString damaged = Write(QStringLiteral("damaged.jpg"), QByteArray("\xFF\xD8\xFF\xE0 not a picture", 18));
    EXPECT_EQ(m_doc->AddImageFile(damaged, -1, false, false, false), 0);
    EXPECT_FALSE(m_doc->m_strAddError.isEmpty());
    const struct {
        QString path;
        const char* why;
    } refused[] = {
        {Write(QStringLiteral("README"), "read me\n"), "no extension"},
        {Write(QStringLiteral("data.zzqqx"), "?"), "no known type"},
        {Write(QStringLiteral("win/X.DLL"), "MZ"), "system file"},
        {Write(QStringLiteral("setup/DATA.CAB"), "MSCF"), "system file"},
        {m_files, "a folder"},
        {m_files + QStringLiteral("/gone.jpg"), "no such file"},
    };
    // Each of these is turned down with -1 and a reason. The damaged picture above gives 0.
    for (const auto& r : refused) {
        EXPECT_EQ(m_doc->AddImageFile(r.path, -1, false, false, false), -1) << r.why;
        EXPECT_FALSE(m_doc->m_strAddError.isEmpty()) << r.why;
    }
    // A dot in a folder's name is no extension of the file.
    const QString inDottedFolder = Picture(QStringLiteral("my.sys/b.jpg"));
    EXPECT_GT(m_doc->AddImageFile(inDottedFolder, -1, false, false, false), 0) << m_doc->m_strAddError.toStdString();
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")).size(), 5u);
    // KesData and KesPath must stay in step. Five rows are the four from before and the picture in
    // the dotted folder, so no refusal left a row in either table.
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesPath")).size(), 5u);
}

TEST_F(AddFilesTest, CataloguedFilesFolderKeywordsAndCameraTags)
{
    const QString photo = Write(QStringLiteral("Photos/2001/cam.jpg"), JpegWithExif(kes::test::Picture(64, 48), CameraTiff("2003:07:14 09:30:05")));
    // After the record id, where -1 asks for a new record, the flags are: skip a file already
    // catalogued, take folder names as keywords, fast add.
    const std::int32_t id = m_doc->AddImageFile(photo, -1, true, true, false);
    ASSERT_GT(id, 0) << m_doc->m_strAddError.toStdString();
    const QStringList keywords = Keywords(id);
    // The first two come from the folders, the rest from the camera tags. They are looked up one
    // by one because the folders above the files folder may add keywords too.
    for (const char* k : {"Photos", "2001", "F/8", "1/125", "NORMAL"})
        EXPECT_TRUE(keywords.contains(QLatin1String(k))) << k << " in " << keywords.join(',').toStdString();
    EXPECT_FALSE(keywords.contains(QLatin1String("cam.jpg")));
    QString description;
    ASSERT_TRUE(m_doc->m_mainSet.ReadLongText(id, 0, description));
    EXPECT_EQ(description, QStringLiteral("2003:07:14 09:30:05"));

    // Already catalogued: the same record, nothing new. Without the option, a second record.
    EXPECT_EQ(m_doc->AddImageFile(photo, -1, true, false, false), id);
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")).size(), 1u);
    const std::int32_t again = m_doc->AddImageFile(photo, -1, false, false, false);
    EXPECT_GT(again, id);

    // Catalogued again into its record: what the user wrote as description stays.
    ASSERT_TRUE(m_doc->m_mainSet.WriteLongText(id, 0, QStringLiteral("our holiday")));
    // An id in place of -1 catalogues the file into that record. The date from the camera would go
    // into the description, but a text already there wins.
    EXPECT_EQ(m_doc->AddImageFile(photo, id, false, false, false), id);
    ASSERT_TRUE(m_doc->m_mainSet.ReadLongText(id, 0, description));
    EXPECT_EQ(description, QStringLiteral("our holiday"));

    // A user field labelled "Fuji" (beyond the first two fields) takes the date instead.
    Exec(m_doc, QStringLiteral("DELETE FROM KesInfo WHERE KIND = 1 AND NAME IN ('Field2', 'Field3')"));
    Exec(m_doc, QStringLiteral("INSERT INTO KesInfo (ID, KIND, DATA, NAME, TVALUE) VALUES (3, 1, 0, 'Field3', 'Fuji')"));
    // The labels were changed directly in the table, so the set is opened again before the new
    // label is looked up.
    ASSERT_TRUE(m_doc->m_mainSet.Open());
    const int fuji = m_doc->m_mainSet.FindColumnByLabel(QStringLiteral("Fuji"));
    ASSERT_EQ(fuji, m_doc->m_mainSet.FindColumn(QStringLiteral("Field3")));
    const std::int32_t third = m_doc->AddImageFile(photo, -1, false, false, false);
    ASSERT_GT(third, 0);
    ASSERT_TRUE(m_doc->m_mainSet.MoveToID(third));
    EXPECT_EQ(m_doc->m_mainSet.GetFieldText(fuji), QStringLiteral("2003:07:14 09:30:05"));
    m_doc->m_mainSet.ReadLongText(third, 0, description);
    // The date went to the labelled field, so it must not be in the description as well. The
    // result of the read is not checked, as a record without a description may have no text to
    // read.
    EXPECT_TRUE(description.isEmpty());
}

TEST_F(AddFilesTest, FastAddInOnePassWithoutHints)
{
    HintView& view = Watch(m_doc);
    const QString jpeg = Picture(QStringLiteral("a.jpg"));
    const QString text = Write(QStringLiteral("notes.txt"), "text");
    const std::int32_t id = m_doc->AddImageFile(jpeg, -1, false, true, true);
    ASSERT_GT(id, 0) << m_doc->m_strAddError.toStdString();
    // Compared as a whole and not bit by bit: a fast added picture carries exactly this value, and
    // a program the deferred one further down.
    EXPECT_EQ(Tags(id), TAGS_NEW_RECORD);
    EXPECT_EQ(Location(id), jpeg);
    EXPECT_FALSE(Keywords(id).isEmpty());        // folder names
    EXPECT_EQ(m_doc->m_mainSet.FindID(id), -1);  // listed once the set is read again
    EXPECT_EQ(m_doc->AddImageFile(text, -1, false, false, true), 0);  // no picture: not in a fast add
    // A card marks every file runnable: that alone makes no program.
    const QString memo = Write(QStringLiteral("card/MEMO.TXT"), "memo");
    QFile::setPermissions(memo, QFile::permissions(memo) | QFileDevice::ExeOwner | QFileDevice::ExeGroup | QFileDevice::ExeOther);
    EXPECT_EQ(m_doc->AddImageFile(memo, -1, false, false, true), 0);
    const std::int32_t exe = m_doc->AddImageFile(Write(QStringLiteral("t.exe"), "MZ"), -1, false, false, true);
    ASSERT_GT(exe, 0);
    EXPECT_EQ(Tags(exe), TAGS_NEW_RECORD_DEFERRED);
    // Neither the picture nor the program sent a hint. Views learn of fast added records from the
    // one reload at the end of an intake.
    EXPECT_TRUE(view.hints.empty());
}

TEST_F(AddFilesTest, AFailedWriteLeavesNoRecordBehind)
{
    const QString jpeg = Picture(QStringLiteral("a.jpg"));
    // Just the table goes while m_bThumbTable stays set, so the add expects to store a thumbnail
    // and fails there. The rows for the record and its path must then be gone too, in the normal
    // and in the fast way of adding.
    Exec(m_doc, QStringLiteral("DROP TABLE KesThum"));
    for (bool fast : {false, true}) {
        EXPECT_EQ(m_doc->AddImageFile(jpeg, -1, false, false, fast), -1) << fast;
        EXPECT_EQ(m_doc->m_strAddError, QStringLiteral("Cannot save thumbnail into memory")) << fast;
        EXPECT_TRUE(Ids(QStringLiteral("SELECT ID FROM KesData")).empty()) << fast;
        EXPECT_TRUE(Ids(QStringLiteral("SELECT ID FROM KesPath")).empty()) << fast;
    }
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 0);
}

TEST_F(AddFilesTest, IntakeThroughTheDialogWithRetryAndSkipForAll)
{
    const QString a = Picture(QStringLiteral("shots/a.jpg"));
    const QString bad1 = Write(QStringLiteral("shots/bad1.jpg"), "not a picture");
    const QString bad2 = Write(QStringLiteral("shots/bad2.jpg"), "not a picture");
    const QString c = Picture(QStringLiteral("shots/sub/c.bmp"), platform::imaging::kFormatBmp);
    const QString text = Write(QStringLiteral("notes.txt"), "text");
    // Normal adding is chosen because it sends hints for each record, which the check below needs.
    theApp.m_bDoFastAcquire = false;
    HintView& view = Watch(m_doc);

    // One answer for each dialog, in order: the list is confirmed, bad1 is tried again and fails
    // again, then skip for all lets bad2 pass without a prompt. A further prompt would find the
    // queue empty and fail the test.
    AnswerDialogs({{kAcquireTemplate, Confirm(true)},
                   {CContinueDlg::IDD, Prompt(CContinueDlg::IDC_RETRY)},
                   {CContinueDlg::IDD, Prompt(CContinueDlg::IDC_SKIP_ALL)}});
    const QStringList files{m_files + QStringLiteral("/shots"), text};
    // Five files are taken in, two of them fail, and the result counts the three added.
    EXPECT_EQ(m_doc->AddFiles(&files), 3);
    EXPECT_TRUE(m_answers.empty());

    // The failing file was asked about twice (the retry), the second one not at all.
    const QString why = m_prompts.value(0).section(QLatin1Char('\n'), 1);
    EXPECT_EQ(m_prompts, (QStringList{bad1 + QLatin1Char('\n') + why, bad1 + QLatin1Char('\n') + why}));
    EXPECT_FALSE(why.isEmpty());
    const std::vector<std::int32_t> ids = Ids(QStringLiteral("SELECT ID FROM KesData"));
    ASSERT_EQ(ids, (std::vector<std::int32_t>{1, 2, 3}));
    EXPECT_EQ(Location(1), text);  // what is not a folder comes first
    EXPECT_EQ(Location(2), a);
    EXPECT_EQ(Location(3), c);
    EXPECT_TRUE(Keywords(3).contains(QStringLiteral("sub")));
    // The failed files send nothing. The single reload comes last and names no record, hence -1.
    EXPECT_EQ(view.hints, (Hints{{HINT_RECORD_ADDED, 1}, {HINT_MAKE_CURRENT, 1}, {HINT_RECORD_ADDED, 2}, {HINT_MAKE_CURRENT, 2},
                                 {HINT_RECORD_ADDED, 3}, {HINT_MAKE_CURRENT, 3}, {HINT_RELOAD_ALL, -1}}));
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 3);
    EXPECT_FALSE(theApp.m_bDoFastAcquire);
    // Three dialogs were opened and closed, so the count of open modal dialogs must be back at
    // zero.
    EXPECT_EQ(theApp.m_nModalDepth, 0);
}

TEST_F(AddFilesTest, FastIntakeReloadsOnceAndEscStopsAfterTheCurrentFile)
{
    QStringList files;
    // Two digits with a leading zero, p00 to p19, so the order by name is also the order by
    // number.
    for (int i = 0; i < 20; ++i)
        files << Picture(QStringLiteral("p%1.png").arg(i, 2, 10, QLatin1Char('0')), platform::imaging::kFormatPng);
    theApp.m_bDoFastAcquire = true;
    HintView& view = Watch(m_doc);
    AnswerDialogs({{kAcquireTemplate, Confirm(false)}});
    EXPECT_EQ(m_doc->AddFiles(&files), 20);
    // Twenty records and a single hint: a fast intake sends none for the separate records.
    EXPECT_EQ(view.hints, (Hints{{HINT_RELOAD_ALL, -1}}));
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 20);
    EXPECT_TRUE(theApp.m_bDoFastAcquire);

    // Esc during the first file of a normal add: that file stays added, no other follows.
    theApp.m_bDoFastAcquire = false;
    view.hints.clear();
    // The hint arrives while the first file is still being added, so the flag is up before the
    // second file starts.
    view.onHint = [](const CRangeHint& h) {
        if (h.kind == HINT_RECORD_ADDED)
            theApp.m_bAbort = true;
    };
    AnswerDialogs({{kAcquireTemplate, Confirm(false)}});
    EXPECT_EQ(m_doc->AddFiles(&files), 1);
    // The 20 records of the fast intake and one more. The same files are used, and p00 gets a
    // second record because skipping catalogued files is off.
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 21);
    EXPECT_FALSE(theApp.m_bAbort);

    // A cancelled dialog adds nothing.
    AnswerDialogs({{kAcquireTemplate, [](Dialog& dlg) { dlg.EndDialog(platform::framework::IDCANCEL); }}});
    EXPECT_EQ(m_doc->AddFiles(&files), 0);
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 21);
}

TEST_F(AddFilesTest, IntoAPortfolioThroughItsCollection)
{
    const QString path = m_doc->GetPathName();
    // The portfolio has to exist before it is opened, since the path given to Open names it.
    Exec(m_doc, QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Best')"));
    CKesDoc* best = Open(path + QStringLiteral("(Portfolio Best)"));
    ASSERT_TRUE(best);
    const QString a = Picture(QStringLiteral("a.jpg"));
    const QString b = Picture(QStringLiteral("b.jpg"));
    // Added to the collection alone, so it is catalogued but not yet in the portfolio when the
    // intake starts.
    const std::int32_t first = m_doc->AddImageFile(a, -1, false, false, false);
    ASSERT_GT(first, 0);

    // With skip catalogued, a file the collection holds joins the portfolio as its record.
    HintView& view = Watch(best);
    AnswerDialogs({{kAcquireTemplate, Confirm(false, true)}});
    theApp.m_bDoFastAcquire = false;
    const QStringList files{a, b};
    // A file that joins the portfolio with its existing record counts as added, so the result is 2
    // although just b.jpg gets a new record.
    EXPECT_EQ(best->AddFiles(&files), 2);
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesData")), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(Ids(QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1")), (std::vector<std::int32_t>{1, 2}));
    EXPECT_EQ(best->m_mainSet.GetCount(), 2);
    // The add went through the portfolio, yet the open collection has to list the new record as
    // well.
    EXPECT_EQ(m_doc->m_mainSet.GetCount(), 2);
    // The cast makes this a pair of two ints, the type the view stores.
    EXPECT_EQ(view.hints.back(), std::make_pair(int(HINT_RELOAD_ALL), -1));
}

TEST_F(AddFilesTest, PicturesDecodedAheadMakeTheSameRecordsInTheSameOrder)
{
    const QStringList files{
        Write(QStringLiteral("trip/cam.jpg"), JpegWithExif(kes::test::Picture(64, 48), CameraTiff("2003:07:14 09:30:05"))),
        Write(QStringLiteral("trip/turned.jpg"), JpegWithExif(kes::test::Picture(64, 48), OrientationTiff(6))),
        Write(QStringLiteral("trip/notes.txt"), "text"),
        Picture(QStringLiteral("trip/c.png"), platform::imaging::kFormatPng, 40, 90),
        Picture(QStringLiteral("trip/d.bmp"), platform::imaging::kFormatBmp),
        Picture(QStringLiteral("trip/e.tif"), platform::imaging::kFormatTiff, 30, 20),
    };
    // What a record holds of its file, field by field, with its keywords and thumbnail size.
    auto records = [](CKesDoc* doc) {
        QStringList rows;
        // Counts up from 1 and stops at the first id that is not found, so it needs a fresh
        // collection whose ids have no gaps. A gap would cut the list short, which the comparison
        // of sizes below would reveal.
        for (std::int32_t id = 1; doc->m_mainSet.MoveToID(id); ++id) {
            QStringList row{QString::number(id)};
            for (const char* field : {"TAGS", "FileName", "FileType", "ImageWidth", "ImageHeight", "BitsPerPixel", "FileSize"})
                row << doc->m_mainSet.GetFieldText(doc->m_mainSet.FindColumn(QLatin1String(field)));
            QString keywords;
            GetRecordKeywords(doc->m_mainSet, keywords, id);
            DIB thumbnail;
            doc->m_mainSet.ReadThumbnail(id, thumbnail);
            rows << row.join(QLatin1Char('|')) + QLatin1Char('|') + keywords +
                        QStringLiteral("|%1x%2").arg(thumbnail.GetWidth()).arg(thumbnail.GetHeight());
        }
        return rows;
    };
    // The last argument is the number of workers that decode ahead. With 0 nothing is decoded
    // ahead, and these rows are the measure for the runs with workers.
    ASSERT_EQ(m_doc->AddFileList(files, false, true, false, 0), int(files.size()));
    const QStringList here = records(m_doc);
    ASSERT_EQ(here.size(), files.size());
    EXPECT_TRUE(here[0].contains(QLatin1String("F/8"))) << here[0].toStdString();       // camera tags
    // Orientation 6 is a quarter turn, so the stored 64 x 48 is catalogued as width 48 and height
    // 64.
    EXPECT_TRUE(here[1].contains(QLatin1String("|48|64|"))) << here[1].toStdString();   // the turn swaps the sides
    // The row begins with the id and TAGS. The value -513 has each bit set except the one worth
    // 512.
    EXPECT_TRUE(here[2].startsWith(QLatin1String("3|-513|"))) << here[2].toStdString(); // an icon: facts deferred
    for (int workers : {1, 4}) {
        // Each run gets its own collection, ahead1 and ahead4, so that ids start at 1 again and
        // the rows can be compared as they are. One worker tests the handover alone, four can also
        // finish out of order, and the records must still follow the order of the list.
        CKesDoc* other = Open(CreateCollection(Engine::SQLite, QStringLiteral("ahead%1").arg(workers)));
        ASSERT_TRUE(other);
        ASSERT_EQ(other->AddFileList(files, false, true, false, workers), int(files.size())) << workers;
        EXPECT_EQ(records(other), here) << workers;
    }
}
