#include "SingleInstance.h"

#include "KesApp.h"
#include "MainFrm.h"

#include <QApplication>
#include <QCryptographicHash>
#include <QDeadlineTimer>
#include <QDir>
#include <QFileInfo>
#include <QLocalServer>
#include <QLocalSocket>
#include <QLockFile>
#include <QStandardPaths>
#include <QThread>
#include <QtEndian>

#include <pwd.h>
#include <unistd.h>

namespace {

constexpr char kMagic[4] = {'K', 'E', 'S', '1'};
constexpr char kAnswer = 1;
constexpr int kConnectTimeoutMs = 1000;  // a local connect succeeds or fails at once
constexpr int kAnswerTimeoutMs = 5000;   // a running copy that does not answer is hung
constexpr int kStartingCopyWaitMs = 10000;  // how long a copy that holds the store may take to listen
constexpr int kStartingCopyPollMs = 50;

QString UserName()
{
    if (const passwd* pw = ::getpwuid(::getuid()); pw && pw->pw_name && *pw->pw_name)
        return QString::fromLocal8Bit(pw->pw_name);
    return QString::number(::getuid());
}

void AppendNumber(QByteArray& out, quint32 n)
{
    char bytes[4];
    qToBigEndian(n, bytes);
    out.append(bytes, 4);
}

quint32 NumberAt(const QByteArray& in, qsizetype at)
{
    return qFromBigEndian<quint32>(in.constData() + at);
}

bool IsFirstRunCommandLine(const QString& cmdLine)
{
    return cmdLine.trimmed().compare(QStringLiteral("-FirstRunAfterSetup"), Qt::CaseInsensitive) == 0;
}

}  // namespace

QString InstanceServerName()
{
    // The user's runtime folder; without one, a folder of the user's own in the temporary
    // folder, which Qt makes with access for the user alone and refuses when someone else
    // owns it or may enter it. No such folder: no socket.
    const QString folder = QStandardPaths::writableLocation(QStandardPaths::RuntimeLocation);
    if (folder.isEmpty())
        return QString();
    // Copies on different settings stores do not meet: each store has its one running copy.
    const QByteArray store = QCryptographicHash::hash(CKesApp::UserStorePath().toUtf8(), QCryptographicHash::Sha1);
    return folder + '/' + QString::fromLatin1(KES_MAIN_WINDOW_CLASS) + '-' + UserName() + '-' +
           QString::fromLatin1(store.toHex().left(8));
}

QByteArray EncodeOpenRequest(const QStringList& paths)
{
    QByteArray out(kMagic, 4);
    AppendNumber(out, static_cast<quint32>(paths.size()));
    for (const QString& path : paths) {
        const QByteArray bytes = path.toUtf8();
        AppendNumber(out, static_cast<quint32>(bytes.size()));
        out += bytes;
    }
    return out;
}

int DecodeOpenRequest(const QByteArray& buffer, QStringList* paths, qsizetype* used)
{
    const qsizetype head = qMin<qsizetype>(buffer.size(), 4);
    if (QByteArrayView(buffer.constData(), head) != QByteArrayView(kMagic, head))
        return -1;
    if (buffer.size() < 8)
        return 0;
    const quint32 count = NumberAt(buffer, 4);
    if (count > KES_MAX_REQUEST_PATHS)
        return -1;
    QStringList out;
    qsizetype at = 8;
    for (quint32 i = 0; i < count; ++i) {
        if (buffer.size() < at + 4)
            return 0;
        const quint32 length = NumberAt(buffer, at);
        if (length > KES_MAX_REQUEST_PATH_BYTES)
            return -1;
        at += 4;
        if (buffer.size() < at + static_cast<qsizetype>(length))
            return 0;
        out << QString::fromUtf8(buffer.constData() + at, length);
        at += length;
    }
    *paths = std::move(out);
    *used = at;
    return 1;
}

// ---- the second copy ------------------------------------------------------------------------

CInstanceClient::CInstanceClient() : m_socket(std::make_unique<QLocalSocket>()) {}

CInstanceClient::~CInstanceClient() = default;

bool CInstanceClient::Connect(int timeoutMs)
{
    m_socket->connectToServer(InstanceServerName());
    return m_socket->waitForConnected(timeoutMs);
}

bool CInstanceClient::Send(const QStringList& paths, int timeoutMs)
{
    if (m_socket->state() != QLocalSocket::ConnectedState)
        return false;
    m_socket->write(EncodeOpenRequest(paths));
    if (!m_socket->waitForBytesWritten(timeoutMs) && m_socket->bytesToWrite() > 0)
        return false;
    while (m_socket->bytesAvailable() < 1) {
        if (!m_socket->waitForReadyRead(timeoutMs))
            return false;
    }
    char answer = 0;
    return m_socket->getChar(&answer) && answer == kAnswer;
}

// ---- the running copy -----------------------------------------------------------------------

CInstanceServer::CInstanceServer(Handler handler, QObject* parent)
    : QObject(parent), m_handler(std::move(handler)), m_pServer(new QLocalServer(this))
{
    m_pServer->setSocketOptions(QLocalServer::UserAccessOption);
    connect(m_pServer, &QLocalServer::newConnection, this, &CInstanceServer::OnNewConnection);
}

CInstanceServer::~CInstanceServer() = default;

bool CInstanceServer::Listen()
{
    // Listening with access limited to the user puts a new socket in place of whatever has
    // the name, so a live copy must be asked first; a socket that nobody answers on was left
    // by a copy that ended abnormally and is replaced.
    const QString name = InstanceServerName();
    QLocalSocket probe;
    probe.connectToServer(name);
    if (probe.waitForConnected(kConnectTimeoutMs))
        return false;
    if (m_pServer->listen(name))
        return true;
    if (m_pServer->serverError() != QAbstractSocket::AddressInUseError)
        return false;
    QLocalServer::removeServer(name);
    return m_pServer->listen(name);
}

void CInstanceServer::OnNewConnection()
{
    while (QLocalSocket* socket = m_pServer->nextPendingConnection()) {
        connect(socket, &QLocalSocket::readyRead, this, [this, socket] { OnReadyRead(socket); });
        connect(socket, &QLocalSocket::disconnected, socket, &QObject::deleteLater);
        if (socket->bytesAvailable() > 0)
            OnReadyRead(socket);
    }
}

void CInstanceServer::OnReadyRead(QLocalSocket* socket)
{
    QStringList paths;
    qsizetype used = 0;
    const int result = DecodeOpenRequest(socket->peek(socket->bytesAvailable()), &paths, &used);
    if (result == 0)
        return;  // the rest is still on its way
    if (result < 0) {
        socket->abort();
        socket->deleteLater();
        return;
    }
    socket->read(used);
    socket->putChar(kAnswer);
    socket->flush();
    socket->disconnectFromServer();
    if (m_handler)
        m_handler(paths);
}

// ---- the application's side -----------------------------------------------------------------

QString InstanceLockPath()
{
    return QFileInfo(CKesApp::UserStorePath()).absolutePath() + QStringLiteral("/instance.lock");
}

bool CKesApp::HandOffToRunningInstance()
{
    // One copy runs on a settings store. The copy that takes the store's lock goes on and
    // listens at once, before the rest of its start-up; a copy that finds the lock taken by a
    // live copy waits for that one to listen and hands over to it, so that two copies started
    // at the same moment never both go on.
    if (IsTheRunningCopy())
        return false;
    QDeadlineTimer deadline(kStartingCopyWaitMs);
    for (;;) {
        CInstanceClient client;
        if (client.Connect(kConnectTimeoutMs)) {
            // The files of the command line go over whole and absolute: the running copy has
            // another current folder.
            bool noReopen = false;
            const QStringList paths = IsFirstRunCommandLine(m_strCmdLine) ? QStringList() : ParseCommandLine(noReopen);
            if (!paths.isEmpty() && OpenProgramKeys(QString::fromLatin1(KES_PRODUCT_KEY), false))
                WriteProfileString(QStringLiteral("LastRun"), QStringLiteral("OpenFileRequest"), paths.back());
            client.Send(paths, kAnswerTimeoutMs);
            return true;  // a copy runs: this one quits, whether or not it took the files
        }
        if (!m_pInstanceLock) {
            QDir().mkpath(QFileInfo(InstanceLockPath()).absolutePath());
            m_pInstanceLock = std::make_unique<QLockFile>(InstanceLockPath());
            m_pInstanceLock->setStaleLockTime(0);  // held for the whole run; only a dead owner frees it
        }
        if (m_pInstanceLock->tryLock(0)) {
            StartInstanceServer();
            return false;
        }
        if (m_pInstanceLock->error() != QLockFile::LockFailedError) {
            // The lock cannot be made (a read-only settings folder): go on as the one copy.
            m_pInstanceLock.reset();
            StartInstanceServer();
            return false;
        }
        if (deadline.hasExpired())
            return true;  // a live copy holds the store and never answered: it is the one
        QThread::msleep(kStartingCopyPollMs);
    }
}

bool CKesApp::IsTheRunningCopy() const
{
    return m_pInstanceServer || (m_pInstanceLock && m_pInstanceLock->isLocked());
}

bool CKesApp::BringRunningInstanceToFront()
{
    if (IsTheRunningCopy())
        return false;
    CInstanceClient client;
    if (!client.Connect(kConnectTimeoutMs))
        return false;
    client.Send(QStringList(), kAnswerTimeoutMs);
    return true;
}

void CKesApp::StopInstanceServer()
{
    delete m_pInstanceServer.data();
    m_pInstanceLock.reset();  // after the socket is gone: the next copy finds neither
}

bool CKesApp::StartInstanceServer()
{
    if (m_pInstanceServer)
        return true;
    auto* server = new CInstanceServer(
        [this](const QStringList& paths) {
            if (paths.isEmpty())
                OnOpenRequest(QString());
            for (const QString& path : paths)
                OnOpenRequest(path);
        });
    if (!server->Listen()) {
        delete server;
        return false;
    }
    m_pInstanceServer = server;
    return true;
}

void CKesApp::OnOpenRequest(const QString& path)
{
    if (CMainFrame* frame = GetMainFrame()) {
        if (frame->isMinimized())
            frame->showNormal();
        else
            frame->show();
        frame->raise();
        frame->activateWindow();
    }
    if (path.isEmpty())
        return;
    m_openRequests.append(path);
    OpenRequestedFiles();
}

void CKesApp::OpenRequestedFiles()
{
    // A file handed over during start-up, an operation or a modal dialog waits for idle time.
    if (!m_pMainWnd)
        return;
    while (!m_openRequests.isEmpty()) {
        if (IsBusy() || IsPumping() || m_nModalDepth > 0 || QApplication::activeModalWidget())
            return;
        OpenDocumentFile(m_openRequests.takeFirst());
    }
}
