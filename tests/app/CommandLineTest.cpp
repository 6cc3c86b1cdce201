/*
 * Checks how a raw command line becomes a list of files, and what a start of the application then
 * opens. The parser tests call static functions of CKesApp and compare the returned paths and the
 * reopen flag. The fixture tests first write settings to the private store, put a command line in
 * theApp and run InitInstance, then look at the list of opened documents or at the store. Each
 * start that succeeds is paired with ExitInstance before the next one.
 */
#include "AppTestHome.h"
#include "RecordingDoc.h"

#include "app/KesApp.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFileInfo>
#include <QTemporaryDir>

using namespace platform::framework;

namespace {

using kes::test::RecordingDoc;
// A reference and not a copy, so clearing it between two starts empties the very list the document
// class reports.
QStringList& g_opened = RecordingDoc::Opened();  // files the recording document was asked to open

class StartCommandLineTest : public kes::test::OpenedFilesTest {};

TEST(CommandLineTest, FilesInOrderOnceEachWithSwitchesAndProgramsSkipped)
{
    QTemporaryDir dir;
    ASSERT_TRUE(dir.isValid());
    const QString start = QDir::currentPath();
    // Canonical, because the current directory may be reported with symbolic links resolved, and
    // the expected paths are compared as text.
    const QString here = QFileInfo(dir.path()).canonicalFilePath();
    ASSERT_TRUE(QDir::setCurrent(here));
    auto in = [&](const QString& name) { return here + '/' + name; };

    struct Case {
        QString line;
        QStringList paths;
        bool noReopen;
    };
    // A doubled quote inside quotes stands for one quote. Duplicates are found after the path is
    // made full: ./a.kes and sub/../a.kes both become a.kes in the current folder, and the first
    // position is kept.
    const Case cases[] = {
        {"a.kes b.kes", {in("a.kes"), in("b.kes")}, false},
        {"  a.kes\tb.kes  ", {in("a.kes"), in("b.kes")}, false},
        {"\"my photos.kes\"", {in("my photos.kes")}, false},
        {"\"say \"\"hi\"\".kes\" c.kes", {in("say \"hi\".kes"), in("c.kes")}, false},
        {"summer-2001.kes", {in("summer-2001.kes")}, false},
        {"/O a.kes", {in("a.kes")}, true},
        {"a.kes /o", {in("a.kes")}, true},
        {"setup.exe a.kes KESTRELA.EXE", {in("a.kes")}, false},
        {"a.kes ./a.kes sub/../a.kes a.kes", {in("a.kes")}, false},
        {"/photos/x.kes a.kes /photos/x.kes", {"/photos/x.kes", in("a.kes")}, false},
        {"-p a.kes", {in("a.kes")}, false},
        {"a.kes -p", {in("a.kes")}, false},
        {"a.kes -", {in("a.kes")}, false},
        {"\"\" b.kes", {in("b.kes")}, false},
        {"\"open ended", {in("open ended")}, false},
        {"", {}, false},
    };
    for (const Case& c : cases) {
        // Starts as the opposite of the expected value, so a parser that leaves the flag untouched
        // fails in either direction.
        bool noReopen = !c.noReopen;
        EXPECT_EQ(CKesApp::ParseCommandLine(c.line, noReopen), c.paths) << c.line.toStdString();
        EXPECT_EQ(noReopen, c.noReopen) << c.line.toStdString();
    }
    // The current directory belongs to the whole process, and the temporary folder is removed when
    // this test returns.
    QDir::setCurrent(start);
}

TEST(CommandLineTest, ProcessArgumentsReachTheParserWhole)
{
    // The program's own arguments are joined into the raw command line the parser reads: a
    // name holding a blank, a tab or a double quote must come back as one file.
    const QStringList names{"/photos/a\tb.kes", "/photos/my photos.kes", "/photos/say \"hi\".kes", "/photos/c.kes"};
    bool noReopen = false;
    EXPECT_EQ(CKesApp::ParseCommandLine(Application::JoinArguments(QStringList{"kestrela"} + names), noReopen), names);
}

TEST(CommandLineTest, AddUniquePathKeepsTheFullFormOnce)
{
    QStringList list;
    CKesApp::AddUniquePath(list, "/photos/./2001//a.kes");
    CKesApp::AddUniquePath(list, "/photos/2001/a.kes");
    CKesApp::AddUniquePath(list, "/photos/2001/A.kes");  // another file: names differ in case
    CKesApp::AddUniquePath(list, "");
    EXPECT_EQ(list, (QStringList{"/photos/2001/a.kes", "/photos/2001/A.kes"}));
}

TEST_F(StartCommandLineTest, CommandLineFilesComeFirstThenTheLastRunsUnlessSlashO)
{
    theApp.AddDocTemplate(std::make_unique<DocTemplate>(
        13, [] { return new RecordingDoc; }, [] { return nullptr; }, [] { return nullptr; }));
    // DB2 is left out on purpose of the list: the gap must not end the reading, so DB3 is still
    // opened. DB1 repeats the file of the command line, which must be opened once and first.
    StoreText("OpenDatabases", "DB0", "/photos/b.kes");
    StoreText("OpenDatabases", "DB1", "/photos/a.kes");
    StoreText("OpenDatabases", "DB3", "/photos/c.kes");

    StoreText("SafeToOpen", "Safe", "Yes");
    theApp.m_strCmdLine = "/photos/a.kes";
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(g_opened, (QStringList{"/photos/a.kes", "/photos/b.kes", "/photos/c.kes"}));
    theApp.ExitInstance();

    g_opened.clear();
    StoreText("SafeToOpen", "Safe", "Yes");
    theApp.m_strCmdLine = "/O /photos/a.kes";
    ASSERT_TRUE(theApp.InitInstance());
    EXPECT_EQ(g_opened, QStringList{"/photos/a.kes"});
    theApp.ExitInstance();
}

TEST_F(StartCommandLineTest, FirstRunAfterSetupWritesTheSetupLanguageAndShowsNoWindow)
{
    theApp.m_strCmdLine = " -firstRunAfterSetup ";
    EXPECT_FALSE(theApp.InitInstance());
    EXPECT_EQ(theApp.m_pMainWnd, nullptr);
    // StoredNumber gives -12345 for a missing entry, so 0 proves that the language was really
    // written.
    EXPECT_EQ(StoredNumber("Locale", "Language"), 0);
    EXPECT_TRUE(m_boxes.empty());
}

}  // namespace
