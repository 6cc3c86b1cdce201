#include "AppTestHome.h"
#include "RecordingDoc.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "app/SingleInstance.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/Document.h"

#include <gtest/gtest.h>

#include <QCoreApplication>
#include <QFile>
#include <QLocalServer>
#include <QtEndian>
#include <QDir>
#include <QFileInfo>

#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <thread>

using namespace platform::framework;

namespace {

using kes::test::RecordingDoc;
QStringList& g_opened = RecordingDoc::Opened();  // files the recording document was asked to open

// The running copy is this test's application object; a second copy is played by a thread,
// since the sender waits for the answer that the running copy's event loop gives.
class SingleInstanceTest : public kes::test::OpenedFilesTest {
protected:
    static bool SendFromAnotherCopy(const QStringList& paths)
    {
        std::atomic<bool> done = false;
        bool delivered = false;
        std::thread sender([&] {
            CInstanceClient client;
            delivered = client.Connect(2000) && client.Send(paths, 10000);
            done = true;
        });
        while (!done)
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        sender.join();
        return delivered;
    }
};

TEST(OpenRequestTest, FramesDecodeWholeOrAskForMoreAndBadOnesAreRefused)
{
    const QStringList paths{"/photos/summer-2001.kes", QString::fromUtf8("/b\xc3\xa4r/line\nbreak.kes"), ""};
    const QByteArray frame = EncodeOpenRequest(paths);
    QStringList out;
    qsizetype used = 0;
    ASSERT_EQ(DecodeOpenRequest(frame + "next", &out, &used), 1);
    EXPECT_EQ(out, paths);
    EXPECT_EQ(used, frame.size());
    for (qsizetype n = 0; n < frame.size(); ++n)
        EXPECT_EQ(DecodeOpenRequest(frame.left(n), &out, &used), 0) << n;

    auto withNumber = [](QByteArray f, qsizetype at, quint32 value) {
        qToBigEndian(value, f.data() + at);
        return f;
    };
    EXPECT_EQ(DecodeOpenRequest("GET / HTTP/1.1\r\n", &out, &used), -1);
    EXPECT_EQ(DecodeOpenRequest(withNumber(frame, 4, KES_MAX_REQUEST_PATHS + 1), &out, &used), -1);
    EXPECT_EQ(DecodeOpenRequest(withNumber(frame, 8, 0xFFFFFFFFu), &out, &used), -1);
}

TEST_F(SingleInstanceTest, TheRunningCopyOpensHandedOverFilesInOrderButNotDuringAnOperation)
{
    // The recording template goes first, ahead of the program's own: the application opens
    // handed-over files through its first template.
    theApp.AddDocTemplate(std::make_unique<DocTemplate>(
        13, [] { return new RecordingDoc; }, [] { return nullptr; }, [] { return nullptr; }));
    ASSERT_TRUE(theApp.InitInstance());

    ASSERT_TRUE(SendFromAnotherCopy({"/photos/summer-2001.kes", "/photos/b.kes"}));
    EXPECT_EQ(g_opened, (QStringList{"/photos/summer-2001.kes", "/photos/b.kes"}));

    // During a long operation the request waits for its end.
    theApp.GetMainFrame()->SetProgress(0, 10, true);
    ASSERT_TRUE(SendFromAnotherCopy({"/photos/c.kes"}));
    theApp.OnIdle(1);
    EXPECT_EQ(g_opened.size(), 2);
    theApp.GetMainFrame()->SetProgress(-1, 10, false);
    theApp.OnIdle(0);
    EXPECT_EQ(g_opened.value(2), "/photos/c.kes");

    // A start without files only brings the window to the front.
    ASSERT_TRUE(SendFromAnotherCopy({}));
    EXPECT_EQ(g_opened.size(), 3);
    theApp.ExitInstance();
}

TEST_F(SingleInstanceTest, ASocketLeftByACrashedCopyIsTakenOverButALiveCopyKeepsItsOwn)
{
    // What a copy that was killed leaves behind: a socket file nobody listens on.
    QFile stale(InstanceServerName());
    ASSERT_TRUE(stale.open(QIODevice::WriteOnly));
    stale.close();
    CInstanceClient probe;
    EXPECT_FALSE(probe.Connect(500));

    CInstanceServer first(nullptr);
    ASSERT_TRUE(first.Listen());
    CInstanceServer second(nullptr);
    EXPECT_FALSE(second.Listen());
    CInstanceClient client;
    EXPECT_TRUE(client.Connect(500));
}

TEST_F(SingleInstanceTest, WithoutARuntimeFolderTheSocketLivesInAFolderOnlyTheUserCanUse)
{
    // A shared temporary folder, as /tmp is: anyone may make names in it.
    const QString shared = m_home.filePath("tmp");
    ASSERT_TRUE(QDir().mkpath(shared));
    ASSERT_EQ(::chmod(QFile::encodeName(shared).constData(), 01777), 0);
    qunsetenv("XDG_RUNTIME_DIR");
    qputenv("TMPDIR", shared.toUtf8());

    const QString folder = QFileInfo(InstanceServerName()).absolutePath();
    EXPECT_NE(QFileInfo(folder).canonicalFilePath(), QFileInfo(shared).canonicalFilePath());
    struct stat st {};
    ASSERT_EQ(::lstat(QFile::encodeName(folder).constData(), &st), 0) << folder.toStdString();
    EXPECT_TRUE(S_ISDIR(st.st_mode));
    EXPECT_EQ(st.st_uid, ::geteuid());
    EXPECT_EQ(st.st_mode & 077, 0u) << std::oct << st.st_mode;

    CInstanceServer server(nullptr);
    EXPECT_TRUE(server.Listen());
    qunsetenv("TMPDIR");
}

TEST_F(SingleInstanceTest, ACopyThatHoldsTheSettingsStoreListensBeforeItStartsAnythingElse)
{
    // The hand-off is the first step of start-up: the copy that goes on is already the one
    // that answers, and no other copy can go on beside it.
    ASSERT_FALSE(theApp.HandOffToRunningInstance());
    CInstanceClient client;
    EXPECT_TRUE(client.Connect(500));
    EXPECT_FALSE(theApp.BringRunningInstanceToFront());  // not itself
    theApp.ExitInstance();

    // Once it has ended, the next copy takes the store.
    CInstanceClient after;
    EXPECT_FALSE(after.Connect(500));
    ASSERT_FALSE(theApp.HandOffToRunningInstance());
    theApp.ExitInstance();

    // So it does after a copy that was killed and left its lock behind.
    QFile lock(InstanceLockPath());
    ASSERT_TRUE(lock.open(QIODevice::WriteOnly));
    lock.write("999999\nkestrela\n\n");
    lock.close();
    ASSERT_FALSE(theApp.HandOffToRunningInstance());
    CInstanceClient taken;
    EXPECT_TRUE(taken.Connect(500));
    theApp.ExitInstance();
}

}  // namespace
