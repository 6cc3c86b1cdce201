#include "document/KesDoc.h"
#include "document/RenameFileDlg.h"
#include "media/PreviewFileDialog.h"
#include "tests/document/FileCommandTest.h"
#include "tests/media/MediaTestSupport.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/Ids.h"
#include "platform/imaging/Imaging.h"
#include "platform/shell/FileOperations.h"
#include "platform/shell/OpenWith.h"

#include <QDesktopServices>
#include <QDir>
#include <QFile>
#include <QFileInfo>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QUrl>

#include <sys/stat.h>

namespace fw = platform::framework;

namespace {

// Catches the URLs the program hands to the desktop.
class UrlCatcher : public QObject {
    Q_OBJECT
public:
    QList<QUrl> urls;
public slots:
    void Open(const QUrl& url) { urls << url; }
};

class KesDocFilesTest : public kes::test::FileCommandTest {
protected:
    void SetUp() override
    {
        // The desktop's trash below the test's folder.
        qputenv("XDG_DATA_HOME", QFile::encodeName(m_dir.filePath(QStringLiteral("data"))));
        ASSERT_TRUE(QDir().mkpath(m_dir.filePath(QStringLiteral("data"))));
        FileCommandTest::SetUp();
    }
    void TearDown() override
    {
        CKesDoc::SetFileDialogScript({});
        platform::shell::SetDefaultApplicationLookup(nullptr);
        DocumentTest::TearDown();
    }
    // A catalogued picture; its record.
    std::int32_t Catalogue(const QString& name)
    {
        const QString path = m_src + QLatin1Char('/') + name;
        EXPECT_TRUE(kes::test::WriteBytes(path, kes::test::Encode(kes::test::Picture(32, 24), platform::imaging::kFormatJpeg)));
        const std::int32_t id = m_doc->AddImageFile(path, -1, false, false, false);
        EXPECT_GT(id, 0) << m_doc->m_strAddError.toStdString();
        return id;
    }
    void Select(std::initializer_list<std::int32_t> ids)
    {
        m_doc->m_selection.RemoveAll(false);
        for (const std::int32_t id : ids)
            if (m_doc->m_mainSet.FindID(id) < 0)
                ASSERT_TRUE(m_doc->m_mainSet.Open());
        for (const std::int32_t id : ids) {
            const int position = m_doc->m_mainSet.FindID(id);
            m_doc->m_selection.AddRange(position, position);
            m_doc->m_selection.m_nCurrent = position;
        }
    }
    void Destination(const QString& folder, bool pointToCopies = false)
    {
        CKesDoc::FileDialogScript script;
        script.destination = [folder, pointToCopies](int, bool& point) {
            point = pointToCopies;
            return folder;
        };
        CKesDoc::SetFileDialogScript(script);
    }
    static qint64 ModTime(const QString& path) { return QFileInfo(path).lastModified().toMSecsSinceEpoch(); }
};

}  // namespace

// Copies: records stay unless they are to point to the copies; an existing target is replaced
// only after Yes, and then whole.
TEST_F(KesDocFilesTest, CopyLeavesOrMovesTheRecordsAndAsksBeforeReplacing)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg")), b = Catalogue(QStringLiteral("b.jpg"));
    Select({a, b});
    Destination(m_dst);
    m_doc->CopyOrMoveFiles(false);
    EXPECT_EQ(Bytes(Dst("a.jpg")), Bytes(Src("a.jpg")));
    EXPECT_EQ(Bytes(Dst("b.jpg")), Bytes(Src("b.jpg")));
    EXPECT_EQ(Location(a), Src("a.jpg"));
    EXPECT_TRUE(m_doc->m_filePaths.isEmpty());
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();

    ASSERT_TRUE(kes::test::WriteBytes(Dst("a.jpg"), "older"));
    ASSERT_TRUE(kes::test::WriteBytes(Dst("b.jpg"), "older"));
    m_answers = {fw::IDNO, fw::IDYES};
    Destination(m_dst, true);
    m_doc->CopyOrMoveFiles(false);
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[0].text.contains(Dst("a.jpg")));
    EXPECT_EQ(Bytes(Dst("a.jpg")), QByteArray("older"));
    EXPECT_EQ(Location(a), Src("a.jpg"));
    EXPECT_EQ(Bytes(Dst("b.jpg")), Bytes(Src("b.jpg")));
    EXPECT_EQ(Location(b), Dst("b.jpg"));
    // No temporary copy is left behind.
    EXPECT_EQ(QDir(m_dst).entryList(QDir::Files | QDir::Hidden).size(), 2);
}

// A move keeps the file's time and follows it with the record; it never replaces a file, and
// a file is never copied or moved onto itself, however the folder is spelled.
TEST_F(KesDocFilesTest, MoveNeverReplacesAndKnowsTheFileItself)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg")), b = Catalogue(QStringLiteral("b.jpg"));
    const QByteArray bytesA = Bytes(Src("a.jpg"));
    const qint64 time = ModTime(Src("a.jpg")) - 3600 * 1000;
    QFile fa(Src("a.jpg"));
    ASSERT_TRUE(fa.open(QIODevice::ReadWrite) && fa.setFileTime(QDateTime::fromMSecsSinceEpoch(time), QFileDevice::FileModificationTime));
    fa.close();
    ASSERT_TRUE(kes::test::WriteBytes(Dst("b.jpg"), "someone else's"));

    Select({a, b});
    Destination(m_dst);
    m_nAnswer = fw::IDIGNORE;
    m_doc->CopyOrMoveFiles(true);
    EXPECT_EQ(Bytes(Dst("a.jpg")), bytesA);
    EXPECT_FALSE(QFile::exists(Src("a.jpg")));
    EXPECT_EQ(ModTime(Dst("a.jpg")), time);
    EXPECT_EQ(Location(a), Dst("a.jpg"));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].type & fw::MB_TYPEMASK, fw::MB_ABORTRETRYIGNORE);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("never replaced")));
    EXPECT_EQ(Bytes(Dst("b.jpg")), QByteArray("someone else's"));
    EXPECT_EQ(Location(b), Src("b.jpg"));

    // Onto itself through another spelling of its folder: the file stays whole.
    m_boxes.clear();
    const QByteArray bytesB = Bytes(Src("b.jpg"));
    ASSERT_TRUE(QFile::link(m_src, m_dir.filePath(QStringLiteral("again"))));
    for (const bool move : {false, true}) {
        Select({b});
        Destination(m_dir.filePath(QStringLiteral("again")));
        m_doc->CopyOrMoveFiles(move);
    }
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Same File"));
    EXPECT_EQ(Bytes(Src("b.jpg")), bytesB);
    EXPECT_EQ(Location(b), Src("b.jpg"));
}

// Across file systems the file is copied with its time, the record follows, then the source
// goes; when the record cannot be written the copy goes instead and the file stays.
TEST_F(KesDocFilesTest, MoveAcrossFileSystemsAndARecordThatCannotBeWritten)
{
    struct stat here {}, shm {};
    if (::stat(QFile::encodeName(m_src).constData(), &here) != 0 || ::stat("/dev/shm", &shm) != 0 ||
        here.st_dev == shm.st_dev)
        GTEST_SKIP() << "no second file system";
    QTemporaryDir other(QStringLiteral("/dev/shm/kes-files-XXXXXX"));
    ASSERT_TRUE(other.isValid());
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg")), b = Catalogue(QStringLiteral("b.jpg"));
    const QByteArray bytesA = Bytes(Src("a.jpg")), bytesB = Bytes(Src("b.jpg"));
    const qint64 time = ModTime(Src("a.jpg"));
    Select({a});
    Destination(other.path());
    m_doc->CopyOrMoveFiles(true);
    EXPECT_EQ(Bytes(other.filePath(QStringLiteral("a.jpg"))), bytesA);
    EXPECT_EQ(ModTime(other.filePath(QStringLiteral("a.jpg"))), time);
    EXPECT_FALSE(QFile::exists(Src("a.jpg")));
    EXPECT_EQ(Location(a), other.filePath(QStringLiteral("a.jpg")));

    // Locations refused: neither a move within nor one across file systems loses b.
    Exec(m_doc, QStringLiteral("CREATE TRIGGER NoNewPath BEFORE UPDATE ON KesPath BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    Exec(m_doc, QStringLiteral("CREATE TRIGGER NoPath BEFORE INSERT ON KesPath BEGIN SELECT RAISE(ABORT, 'refused'); END"));
    for (const QString& folder : {m_dst, other.path()}) {
        m_boxes.clear();
        Select({b});
        Destination(folder);
        m_doc->CopyOrMoveFiles(true);
        EXPECT_EQ(Bytes(Src("b.jpg")), bytesB) << folder.toStdString();
        EXPECT_FALSE(QFile::exists(folder + QStringLiteral("/b.jpg")));
        ASSERT_EQ(m_boxes.size(), 1u);
        EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("could not be updated"))) << BoxTexts().join('\n').toStdString();
    }
}

// A record whose file is missing fails the collecting of a copy (nothing copied); a record of
// a volume that is not mounted is never served by a file at its stored path.
TEST_F(KesDocFilesTest, MissingFilesAndVolumesThatAreNotMounted)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg")), b = Catalogue(QStringLiteral("b.jpg"));
    ASSERT_TRUE(QFile::remove(Src("b.jpg")));
    Select({a, b});
    Destination(m_dst);
    m_doc->CopyOrMoveFiles(false);
    ASSERT_EQ(m_boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("could not be gathered")));
    EXPECT_FALSE(QFile::exists(Dst("a.jpg")));

    Exec(m_doc, QStringLiteral("UPDATE KesPath SET VOLUMENAME = 'NOT-MOUNTED-HERE' WHERE ID = %1").arg(a));
    m_boxes.clear();
    m_nAnswer = fw::IDIGNORE;
    Select({a});
    m_doc->CopyOrMoveFiles(true);
    // Its file counts as missing, though a file lies at the stored path.
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("could not be gathered")));
    EXPECT_TRUE(QFile::exists(Src("a.jpg")));
    EXPECT_FALSE(QFile::exists(Dst("a.jpg")));
    m_boxes.clear();
    m_answers = {fw::IDYES};
    m_doc->OnDeleteFiles();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[1].text.contains(QStringLiteral("could not be moved to the trash")));
    EXPECT_TRUE(QFile::exists(Src("a.jpg")));
}

// Deleting sends the files to the trash and keeps the records.
TEST_F(KesDocFilesTest, DeleteGoesToTheTrash)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg"));
    Select({a});
    m_answers = {fw::IDNO};
    m_doc->OnDeleteFiles();
    EXPECT_TRUE(QFile::exists(Src("a.jpg")));
    m_answers = {fw::IDYES};
    m_doc->OnDeleteFiles();
    EXPECT_FALSE(QFile::exists(Src("a.jpg")));
    EXPECT_TRUE(QFile::exists(m_dir.filePath(QStringLiteral("data/Trash/files/a.jpg"))));
    EXPECT_EQ(Location(a), Src("a.jpg"));
    EXPECT_FALSE(m_doc->IsRecordFilePresent(a));
}

// Names the rename dialog refuses, and a rename that would replace a file.
TEST_F(KesDocFilesTest, Rename)
{
    struct Case {
        const char* name;
        bool ok;
    };
    for (const Case& c : {Case{"a.jpg", false}, Case{"", false}, Case{"/etc/x.jpg", false}, Case{"c:\\x.jpg", false},
                          Case{"A.jpg", true}, Case{"sub/x.jpg", true}})
        EXPECT_EQ(CRenameFileDlg::IsAcceptableName(QString::fromLatin1(c.name), QStringLiteral("a.jpg")), c.ok) << c.name;

    const std::int32_t a = Catalogue(QStringLiteral("a.jpg")), b = Catalogue(QStringLiteral("b.jpg"));
    const QByteArray bytesB = Bytes(Src("b.jpg"));
    CKesDoc::FileDialogScript script;
    QStringList names{QStringLiteral("b.jpg")};
    script.rename = [&names](CRenameFileDlg& dlg) {
        dlg.m_strNewName = names.takeFirst();
        return fw::IDOK;
    };
    CKesDoc::SetFileDialogScript(script);
    Select({a});
    m_answers = {fw::IDYES};
    m_doc->OnRenameFiles();
    ASSERT_EQ(m_boxes.size(), 2u);
    EXPECT_TRUE(m_boxes[1].text.contains(QStringLiteral("could not be renamed")));
    EXPECT_EQ(Bytes(Src("b.jpg")), bytesB);
    EXPECT_TRUE(QFile::exists(Src("a.jpg")));

    names = {QStringLiteral("A.jpg")};
    m_doc->OnRenameFiles();
    EXPECT_TRUE(QFile::exists(Src("A.jpg")));
    EXPECT_EQ(Location(a), Src("A.jpg"));
    EXPECT_EQ(Location(b), Src("b.jpg"));
}

// One record: the file dialog opens at the old place; several: the folders are tried in order
// without a dialog, and a file that is nowhere asks.
TEST_F(KesDocFilesTest, Relink)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg")), b = Catalogue(QStringLiteral("b.jpg"));
    const QString moved = m_dir.filePath(QStringLiteral("moved"));
    ASSERT_TRUE(QDir().mkpath(moved));
    ASSERT_TRUE(QFile::rename(Src("a.jpg"), moved + QStringLiteral("/a.jpg")));
    ASSERT_TRUE(QFile::rename(Src("b.jpg"), moved + QStringLiteral("/b.jpg")));

    CKesDoc::FileDialogScript script;
    QString shownFolder, shownName;
    int locates = 0;
    script.locate = [&](CPreviewFileDialog& dlg) {
        ++locates;
        shownFolder = dlg.directory().absolutePath();
        shownName = dlg.m_str1;
        return fw::IDCANCEL;
    };
    script.folders = [&](QStringList& folders, bool& reRead) {
        folders = {m_dst, moved};
        reRead = false;
        return true;
    };
    CKesDoc::SetFileDialogScript(script);
    Select({a});
    m_doc->m_selection.RemoveAll(false);
    m_doc->OnRelinkFiles();
    EXPECT_EQ(locates, 1);
    EXPECT_EQ(shownFolder, m_src);
    EXPECT_EQ(shownName, QStringLiteral("a.jpg"));
    EXPECT_EQ(Location(a), Src("a.jpg"));

    Select({a, b});
    m_doc->OnRelinkFiles();
    EXPECT_EQ(locates, 1);
    EXPECT_EQ(Location(a), moved + QStringLiteral("/a.jpg"));
    EXPECT_EQ(Location(b), moved + QStringLiteral("/b.jpg"));
    EXPECT_FALSE(theApp.IsBusy());
}

// Files are opened through the desktop, never run; a type without a program is told.
TEST_F(KesDocFilesTest, OpenWithProgram)
{
    const std::int32_t a = Catalogue(QStringLiteral("a.jpg"));
    UrlCatcher catcher;
    QDesktopServices::setUrlHandler(QStringLiteral("file"), &catcher, "Open");
    platform::shell::SetDefaultApplicationLookup([](const QString& type) {
        return type == QLatin1String("image/jpeg") ? QStringLiteral("Viewer") : QString();
    });
    EXPECT_TRUE(m_doc->OpenWithProgram(a));
    ASSERT_EQ(catcher.urls.size(), 1);
    EXPECT_EQ(catcher.urls[0], QUrl::fromLocalFile(Src("a.jpg")));

    // A script or a Windows program is never opened, whatever its name says.
    for (const char* name : {"run.jpg", "setup.EXE", "notes.txt"}) {
        const QString path = Src(QString::fromLatin1(name));
        ASSERT_TRUE(kes::test::WriteBytes(path, "#!/bin/sh\necho hi\n"));
        if (QLatin1String(name) == QLatin1String("run.jpg"))
            ::chmod(QFile::encodeName(path).constData(), 0755);
        ASSERT_TRUE(m_doc->m_mainSet.WritePath(a, path));
        m_boxes.clear();
        EXPECT_FALSE(m_doc->OpenWithProgram(a)) << name;
        ASSERT_EQ(m_boxes.size(), 1u) << name;
        EXPECT_EQ(m_boxes[0].caption, QStringLiteral("Open With Program"));
    }
    EXPECT_EQ(catcher.urls.size(), 1);
    QDesktopServices::unsetUrlHandler(QStringLiteral("file"));
}

#include "KesDocFilesTest.moc"
