#pragma once

#include <QString>

#include <vector>

namespace platform::odbc {

// One ODBC connection handle. Closed until Open succeeds; closed again by Close and by the
// destructor. The last failure's driver text and SQLSTATE stay until the next operation.
class Connection {
public:
    Connection();
    ~Connection();
    Connection(const Connection&) = delete;
    Connection& operator=(const Connection&) = delete;

    // Connects with a connect string ("DSN=...;key=value;..."), never prompting. On success
    // the completed connect string the driver reports back goes to *completed.
    bool Open(const QString& connectString, QString* completed = nullptr);
    void Close();
    bool IsOpen() const { return m_bOpen; }

    // Executes one statement directly; false with the driver's text on failure.
    bool Execute(const QString& sql);

    // The engine's product name as the driver reports it ("SQLite", "PostgreSQL"); empty when
    // closed.
    QString DbmsName() const;
    // True while automatic commit is off (a transaction is open or will open with the next
    // statement).
    bool InTransaction() const;
    // Sets a connection attribute that takes an integer; false when the driver refuses it.
    bool SetAttribute(int attribute, long value);

    QString LastError() const { return m_strLastError; }
    QString LastState() const { return m_strLastState; }
    void* Handle() const { return m_hDbc; }

    // Records the diagnostics of a handle of this connection as the last failure.
    void TakeDiagnostics(short handleType, void* handle);
    void SetLastError(const QString& text, const QString& state = QString());

private:
    void* m_hDbc = nullptr;  // allocated in the constructor; null when that failed
    bool m_bOpen = false;
    QString m_strLastError;
    QString m_strLastState;
};

}  // namespace platform::odbc
