#pragma once

#include <QByteArray>
#include <QObject>
#include <QStringList>

#include <functional>
#include <memory>

class QLocalServer;
class QLocalSocket;

// One running copy per user and settings store. The running copy holds a lock beside the
// settings store and listens on a local socket named after the main window's class, the user
// and the settings store, in the user's runtime folder; a second copy connects, hands over its
// files and quits.
//
// A request is one frame: the bytes "KES1", a 32-bit count of paths, then each path as a
// 32-bit byte length and its UTF-8 bytes (numbers big-endian). The running copy answers one
// byte 1 once it has the whole frame. An empty list only asks it to come to the front.

// The socket's path, in the user's runtime folder or, without one, in a folder of the user's
// own; empty when there is no such folder.
QString InstanceServerName();
// The lock beside the settings store that the one running copy holds.
QString InstanceLockPath();

// Limits of a request, so that a malformed one cannot make the running copy hold much.
inline constexpr quint32 KES_MAX_REQUEST_PATHS = 256;
inline constexpr quint32 KES_MAX_REQUEST_PATH_BYTES = 16384;

// Encodes a request frame; decodes one from the front of a buffer. Decode gives 1 with the
// paths and the frame's length when the buffer holds a whole frame, 0 when more bytes are
// needed, -1 when the bytes are not a valid frame.
QByteArray EncodeOpenRequest(const QStringList& paths);
int DecodeOpenRequest(const QByteArray& buffer, QStringList* paths, qsizetype* used);

// The second copy's side.
class CInstanceClient {
public:
    CInstanceClient();
    ~CInstanceClient();
    CInstanceClient(const CInstanceClient&) = delete;
    CInstanceClient& operator=(const CInstanceClient&) = delete;

    // True when a running copy accepted the connection.
    bool Connect(int timeoutMs);
    // Sends the files; true when the running copy confirmed it has them.
    bool Send(const QStringList& paths, int timeoutMs);

private:
    std::unique_ptr<QLocalSocket> m_socket;
};

// The running copy's side: takes requests and hands each one's paths to its handler.
class CInstanceServer : public QObject {
    Q_OBJECT
public:
    using Handler = std::function<void(const QStringList& paths)>;
    explicit CInstanceServer(Handler handler, QObject* parent = nullptr);
    ~CInstanceServer() override;

    // Starts listening. A socket left behind by a copy that ended abnormally is replaced; false
    // when another live copy listens or the socket cannot be made.
    bool Listen();

private:
    void OnNewConnection();
    void OnReadyRead(QLocalSocket* socket);

    Handler m_handler;         // called once per complete request
    QLocalServer* m_pServer;   // owned through the object tree
};
