/*
 * Runs a private PostgreSQL server for one test process. Shared starts it once: Start makes a
 * temporary folder, runs initdb, writes the access rules, tries free ports until its own server
 * answers, and then adds the password user. Programs are launched through Spawn, under the
 * postgres account when the tests run as root. m_dir and m_pid record what has to be undone, and
 * Stop, called by the destructor, works from them after a failed start as well as at exit.
 */
#include "PostgresServer.h"

#include <QDir>
#include <QFile>
#include <QThread>

#include <arpa/inet.h>
#include <fcntl.h>
#include <grp.h>
#include <netinet/in.h>
#include <pwd.h>
#include <signal.h>
#include <sys/prctl.h>
#include <sys/socket.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <string>
#include <vector>

namespace kes::test {

namespace {

const char* const kBinDir = "/usr/lib/postgresql/15/bin";

struct RunAs {
    bool change = false;  // switch to the postgres user in the child
    uid_t uid = 0;
    gid_t gid = 0;
};

RunAs ServerUser()
{
    RunAs r;
    // Only root can switch users, and PostgreSQL refuses to run as root. Without a postgres
    // account the change flag stays false.
    if (geteuid() != 0)
        return r;
    if (const passwd* pw = getpwnam("postgres")) {
        r.change = true;
        r.uid = pw->pw_uid;
        r.gid = pw->pw_gid;
    }
    return r;
}

// Starts a program in a child with its output in `logFd`; the child takes the server's user and
// is told to quit when this process dies.
pid_t Spawn(const std::vector<std::string>& args, const RunAs& user, int logFd, const std::string& workDir)
{
    // Built before the fork because allocating memory in the child is not async-signal-safe. The
    // pointers borrow from args, which outlives their use.
    std::vector<char*> argv;
    for (const std::string& a : args)
        argv.push_back(const_cast<char*>(a.c_str()));
    argv.push_back(nullptr);
    const pid_t parent = getpid();
    const pid_t pid = fork();
    // The parent gets the child's id, or -1 when the fork failed; callers have to check for that.
    if (pid != 0)
        return pid;
    // Child: only async-signal-safe calls from here on.
    if (logFd >= 0) {
        // The copies made by dup2 do not inherit close-on-exec, so the output stays open in the
        // new program while logFd itself is closed.
        dup2(logFd, 1);
        dup2(logFd, 2);
    }
    if (chdir(workDir.c_str()) != 0)
        _exit(126);
    if (user.change) {
        // The order matters: once the user id is given up, the process may no longer change its
        // groups.
        if (setgroups(0, nullptr) != 0 || setgid(user.gid) != 0 || setuid(user.uid) != 0)
            _exit(126);
    }
    prctl(PR_SET_PDEATHSIG, SIGQUIT);  // after the user change, which would clear it
    // If the parent died before prctl took effect, no signal would ever come. A changed parent id
    // reveals that, and the child quits by itself.
    if (getppid() != parent)
        _exit(125);
    execv(argv[0], argv.data());
    _exit(127);
}

// Binds to port 0 so that the system picks a free port, then reads back which one. The port is
// released again and may be taken before the server binds it, which is why Start makes several
// attempts. Returns 0 on failure.
int FreePort()
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return 0;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = 0;
    socklen_t len = sizeof a;
    int port = 0;
    if (bind(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0 && getsockname(fd, reinterpret_cast<sockaddr*>(&a), &len) == 0)
        port = ntohs(a.sin_port);
    close(fd);
    return port;
}

bool Accepts(int port)
{
    const int fd = socket(AF_INET, SOCK_STREAM, 0);
    if (fd < 0)
        return false;
    sockaddr_in a{};
    a.sin_family = AF_INET;
    a.sin_addr.s_addr = htonl(INADDR_LOOPBACK);
    a.sin_port = htons(uint16_t(port));
    const bool ok = ::connect(fd, reinterpret_cast<sockaddr*>(&a), sizeof a) == 0;
    close(fd);
    return ok;
}

// Our own server is ready on the port: its lock file names its process, the port and "ready".
// Another test program may start a server on the same free port at the same moment, and a
// connection alone could reach that one.
bool ServesPort(const std::string& data, pid_t pid, int port)
{
    QFile f(QString::fromStdString(data + "/postmaster.pid"));
    if (!f.open(QIODevice::ReadOnly))
        return false;
    const QList<QByteArray> lines = f.readAll().split('\n');
    // The file is filled in while the server starts, so it may still be short; index 7 is read
    // only when there are at least eight lines. Trimming removes the padding around the status
    // word.
    return lines.size() > 7 && lines[0].trimmed().toLong() == pid && lines[3].trimmed().toInt() == port
        && lines[7].trimmed() == "ready";
}

QString ReadLog(const QString& dir)
{
    QFile f(dir + QStringLiteral("/server.log"));
    // Keeps the last 2000 characters, as the reason for a failure is usually at the end.
    return f.open(QIODevice::ReadOnly) ? QString::fromUtf8(f.readAll()).right(2000) : QString();
}

}  // namespace

PostgresServer* PostgresServer::Shared(QString* error)
{
    static std::unique_ptr<PostgresServer> server;
    static bool tried = false;
    static QString failure;
    if (!tried) {
        // Set before the attempt, so a failed start is not repeated; later callers get null and
        // the same stored message at once.
        tried = true;
        std::unique_ptr<PostgresServer> s(new PostgresServer);
        // When Start fails, s is destroyed here and its destructor removes the folder.
        if (s->Start(&failure))
            server = std::move(s);
    }
    if (!server && error)
        *error = failure;
    return server.get();
}

PostgresServer::~PostgresServer()
{
    Stop();
}

QString PostgresServer::ConnectItems(const QString& user, const QString& database) const
{
    // Database and user are filled in by one call, so a percent sign in the first cannot be taken
    // for the place of the second.
    return QStringLiteral("DRIVER={PostgreSQL Unicode};Servername=127.0.0.1;Port=%1;Database=%2;Username=%3;")
        .arg(m_port)
        .arg(database, user);
}

bool PostgresServer::RunSql(const QString& database, const QString& sql, QString* error)
{
    const std::string bin = kBinDir;
    // Truncated on each run, so the error text below holds only this statement's output.
    const int logFd = open((m_dir + QStringLiteral("/psql.log")).toLocal8Bit().constData(),
                           O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, 0644);
    // A folder as host makes psql use the server's socket there, for which the access rules ask no
    // password.
    const pid_t psql = Spawn({bin + "/psql", "-h", m_dir.toStdString(), "-p", std::to_string(m_port), "-U", "postgres", "-d",
                              database.toStdString(), "-q", "-v", "ON_ERROR_STOP=1", "-c", sql.toStdString()},
                             ServerUser(), logFd, m_dir.toStdString());
    if (logFd >= 0)
        close(logFd);
    int status = 0;
    // The test for a positive id comes first because waitpid with -1 would wait for any child of
    // the process.
    const bool ok = psql > 0 && waitpid(psql, &status, 0) == psql && WIFEXITED(status) && WEXITSTATUS(status) == 0;
    if (!ok && error) {
        QFile log(m_dir + QStringLiteral("/psql.log"));
        *error = sql + QStringLiteral(": ") + (log.open(QIODevice::ReadOnly) ? QString::fromUtf8(log.readAll()) : QString());
    }
    return ok;
}

QString PostgresServer::NewDatabase(QString* error)
{
    // The counter rises even when creation fails, so a name is never tried twice: kes_test_1,
    // kes_test_2 and so on.
    const QString name = QStringLiteral("kes_test_%1").arg(++m_nDatabases);
    return RunSql(QStringLiteral("postgres"), QStringLiteral("CREATE DATABASE ") + name, error) ? name : QString();
}

bool PostgresServer::Start(QString* error)
{
    char pattern[] = "/tmp/kes-pg-XXXXXX";
    if (!mkdtemp(pattern)) {
        *error = QStringLiteral("no temporary folder for the server");
        return false;
    }
    // Stored at once so that Stop removes the folder whichever later step fails.
    m_dir = QString::fromLocal8Bit(pattern);
    const RunAs user = ServerUser();
    const std::string dir = m_dir.toStdString();
    const std::string data = dir + "/data";
    // mkdtemp gives access to the owner only, so without this the postgres user could not enter
    // the folder.
    if (user.change && chown(pattern, user.uid, user.gid) != 0) {
        *error = QStringLiteral("the server's folder cannot be given to the postgres user");
        return false;
    }
    // Opened for appending, as initdb and each server attempt write to the same log.
    const int logFd = open((dir + "/server.log").c_str(), O_WRONLY | O_CREAT | O_APPEND | O_CLOEXEC, 0644);

    const std::string bin = kBinDir;
    const pid_t init = Spawn({bin + "/initdb", "-D", data, "-A", "trust", "-U", "postgres", "-E", "UTF8", "--locale=C",
                              "--no-sync", "--no-instructions"},
                             user, logFd, dir);
    int status = 0;
    if (init < 0 || waitpid(init, &status, 0) != init || !WIFEXITED(status) || WEXITSTATUS(status) != 0) {
        *error = QStringLiteral("initdb failed: ") + ReadLog(m_dir);
        if (logFd >= 0)
            close(logFd);
        return false;
    }
    // Password authentication for one user, trust for the others.
    {
        // Written before the server starts, which reads it then. The first matching line wins, so
        // the password user's line must stand before the general trust line.
        QFile hba(QString::fromStdString(data) + QStringLiteral("/pg_hba.conf"));
        if (hba.open(QIODevice::WriteOnly | QIODevice::Truncate))
            hba.write(QStringLiteral("local all all trust\nhost all %1 127.0.0.1/32 scram-sha-256\nhost all all 127.0.0.1/32 trust\n")
                          .arg(QLatin1String(kPasswordUser))
                          .toUtf8());
    }

    // A negative m_pid means that no server is running yet. An attempt that finds no port counts
    // towards the five.
    for (int attempt = 0; attempt < 5 && m_pid < 0; ++attempt) {
        const int port = FreePort();
        if (!port)
            continue;
        const pid_t pid = Spawn({bin + "/postgres", "-D", data, "-p", std::to_string(port), "-k", dir, "-c",
                                 "listen_addresses=127.0.0.1", "-c", "fsync=off", "-c", "synchronous_commit=off", "-c",
                                 "full_page_writes=off"},
                                user, logFd, dir);
        const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
        while (std::chrono::steady_clock::now() < deadline) {
            if (waitpid(pid, &status, WNOHANG) == pid)
                break;  // it ended: most likely the port was taken meanwhile
            // The lock file is checked first, so that the connection is tried only on a port known
            // to be this server's. Both members are set only once both checks pass.
            if (ServesPort(data, pid, port) && Accepts(port)) {
                m_pid = pid;
                m_port = port;
                break;
            }
            QThread::msleep(30);
        }
        if (m_pid < 0) {
            kill(pid, SIGQUIT);
            waitpid(pid, &status, 0);
        }
    }
    if (logFd >= 0)
        close(logFd);
    if (m_pid < 0) {
        *error = QStringLiteral("the server did not start: ") + ReadLog(m_dir);
        return false;
    }

    // The password user, made through the socket; the databases made for the tests inherit its
    // right to make tables from the template.
    const QString grant = QStringLiteral("GRANT ALL ON SCHEMA public TO ") + QLatin1String(kPasswordUser);
    // RunSql needs m_port, so this has to follow the successful start. The password goes into a
    // quoted SQL literal and must not contain a single quote.
    RunSql(QStringLiteral("postgres"),
           QStringLiteral("CREATE ROLE %1 LOGIN PASSWORD '%2'").arg(QLatin1String(kPasswordUser), QLatin1String(kPassword)));
    // Databases that already exist do not take over changes to the template, so this one needs its
    // own grant.
    RunSql(QStringLiteral("postgres"), grant);
    RunSql(QStringLiteral("template1"), grant);
    return true;
}

void PostgresServer::Stop()
{
    if (m_pid > 0) {
        kill(m_pid, SIGINT);  // fast shutdown
        int status = 0;
        // Waits until the server is gone, since it may write to its folder until then.
        waitpid(m_pid, &status, 0);
        m_pid = -1;
    }
    if (!m_dir.isEmpty()) {
        QDir(m_dir).removeRecursively();
        m_dir.clear();
    }
}

}  // namespace kes::test
