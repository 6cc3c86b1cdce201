// Starts the built program twice, as a user would, and watches the second copy hand its file
// to the first one.

#include "platform/registry/Store.h"

#include <gtest/gtest.h>

#include <QDeadlineTimer>
#include <QDir>
#include <QFile>
#include <QProcess>
#include <QTemporaryDir>
#include <QThread>

namespace {

// A private home for both copies: settings, state and the runtime folder with the socket, so
// that neither the user's settings nor a parallel test is ever touched.
class TwoCopiesTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_home.isValid());
        QDir home(m_home.path());
        ASSERT_TRUE(home.mkpath("config") && home.mkpath("state") && home.mkpath("run") && home.mkpath("photos"));
        QFile::setPermissions(home.filePath("run"), QFileDevice::ReadOwner | QFileDevice::WriteOwner | QFileDevice::ExeOwner);
        m_env = QProcessEnvironment::systemEnvironment();
        m_env.insert("XDG_CONFIG_HOME", home.filePath("config"));
        m_env.insert("XDG_STATE_HOME", home.filePath("state"));
        m_env.insert("XDG_RUNTIME_DIR", home.filePath("run"));
        m_env.insert("ODBCINI", home.filePath("odbc.ini"));
        m_env.insert("QT_QPA_PLATFORM", "offscreen");
        m_env.insert("ASAN_OPTIONS", "detect_leaks=0");
    }
    void TearDown() override
    {
        for (QProcess* p : {&m_first, &m_second}) {
            if (p->state() != QProcess::NotRunning) {
                p->kill();
                p->waitForFinished(5000);
            }
        }
    }

    void Start(QProcess& process, const QStringList& args, const QString& folder)
    {
        process.setProcessEnvironment(m_env);
        process.setWorkingDirectory(folder);
        process.setProcessChannelMode(QProcess::MergedChannels);
        process.start(QStringLiteral(KES_PROGRAM_PATH), args);
        ASSERT_TRUE(process.waitForStarted(10000)) << process.errorString().toStdString();
    }
    // The first copy listens from the first step of its start-up.
    bool WaitForListeningCopy()
    {
        const QDir run(QDir(m_home.path()).filePath("run"));
        QDeadlineTimer deadline(60000);
        while (!deadline.hasExpired() && m_first.state() == QProcess::Running) {
            if (!run.entryList({"KestrelaMainFrameWndClass-*"}, QDir::System).isEmpty())
                return true;
            QThread::msleep(50);
        }
        return false;
    }

    QTemporaryDir m_home;
    QProcessEnvironment m_env;
    QProcess m_first;
    QProcess m_second;
};

TEST_F(TwoCopiesTest, TheSecondCopyHandsItsFileToTheRunningOneAndEnds)
{
    const QString photos = QDir(m_home.path()).filePath("photos");
    Start(m_first, {}, m_home.path());
    ASSERT_TRUE(WaitForListeningCopy()) << m_first.readAll().toStdString();

    // A relative name with a hyphen: it reaches the running copy whole and absolute.
    Start(m_second, {"summer-2001.kes"}, photos);
    ASSERT_TRUE(m_second.waitForFinished(60000)) << "the second copy did not end";
    EXPECT_EQ(m_second.exitStatus(), QProcess::NormalExit) << m_second.readAll().toStdString();
    EXPECT_EQ(m_second.exitCode(), 0);

    platform::registry::Store store(QDir(m_home.path()).filePath("config/Corvanta/Kestrela 4/registry.conf"), true);
    EXPECT_EQ(store.GetText({"LastRun"}, "OpenFileRequest").value_or("<missing>"), photos + "/summer-2001.kes");
    EXPECT_EQ(m_first.state(), QProcess::Running) << "the running copy did not survive the request";
}

TEST_F(TwoCopiesTest, TwoCopiesStartedAtTheSameMomentLeaveOneRunning)
{
    // Neither copy finds the other listening when it starts: the one that takes the settings
    // store first goes on, and the other hands over to it and ends.
    Start(m_first, {}, m_home.path());
    Start(m_second, {}, m_home.path());
    QDeadlineTimer deadline(60000);
    while (!deadline.hasExpired() && m_first.state() == QProcess::Running && m_second.state() == QProcess::Running) {
        m_first.waitForFinished(50);
        m_second.waitForFinished(50);
    }
    QProcess& ended = m_first.state() == QProcess::Running ? m_second : m_first;
    QProcess& running = &ended == &m_first ? m_second : m_first;
    ASSERT_EQ(ended.state(), QProcess::NotRunning) << "both copies run on one settings store";
    EXPECT_EQ(ended.exitStatus(), QProcess::NormalExit) << ended.readAll().toStdString();
    EXPECT_EQ(ended.exitCode(), 0);
    QThread::msleep(500);
    EXPECT_EQ(running.state(), QProcess::Running) << running.readAll().toStdString();
}

}  // namespace

