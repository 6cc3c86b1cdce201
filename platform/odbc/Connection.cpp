/*
 * Wraps one ODBC connection handle that is allocated once and reused by each Open. Failures leave
 * their text and SQLSTATE in the two last-error members, filled from the handle's diagnostics or
 * copied from a statement. The handle comes from the shared Environment, so that has to be set up
 * first.
 */
#include "Connection.h"

#include "Environment.h"
#include "Error.h"
#include "Statement.h"

#include <sql.h>
#include <sqlext.h>

namespace platform::odbc {

Connection::Connection()
{
    SQLHDBC h = SQL_NULL_HDBC;
    // On failure m_hDbc stays null; a constructor returns no result, so Open reports it later.
    if (Environment::Shared().Handle()
        && SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_DBC, Environment::Shared().Handle(), &h)))
        m_hDbc = h;
}

Connection::~Connection()
{
    // ODBC refuses to free a handle that is still connected, so the disconnect comes first.
    Close();
    if (m_hDbc)
        SQLFreeHandle(SQL_HANDLE_DBC, m_hDbc);
}

bool Connection::Open(const QString& connectString, QString* completed)
{
    Close();
    SetLastError(QString());
    if (!m_hDbc) {
        SetLastError(QStringLiteral("The ODBC driver manager could not be started."));
        return false;
    }
    QByteArray in = connectString.toUtf8();
    std::vector<SQLCHAR> out(4096, 0);
    SQLSMALLINT outLength = 0;
    // No window is passed because SQL_DRIVER_NOPROMPT forbids dialogs: an incomplete connect
    // string fails instead of asking.
    const SQLRETURN rc = SQLDriverConnect(m_hDbc, nullptr, reinterpret_cast<SQLCHAR*>(in.data()), SQLSMALLINT(in.size()),
                                          out.data(), SQLSMALLINT(out.size()), &outLength, SQL_DRIVER_NOPROMPT);
    if (!SQL_SUCCEEDED(rc)) {
        // Read straight away, because the next ODBC call on this handle discards its diagnostics.
        TakeDiagnostics(SQL_HANDLE_DBC, m_hDbc);
        if (m_strLastError.isEmpty())
            SetLastError(QStringLiteral("The connection was refused."));
        return false;
    }
    m_bOpen = true;
    if (completed)
        *completed = QString::fromUtf8(reinterpret_cast<char*>(out.data()));
    return true;
}

void Connection::Close()
{
    if (!m_bOpen)
        return;
    SQLDisconnect(m_hDbc);
    m_bOpen = false;
}

bool Connection::Execute(const QString& sql)
{
    Statement statement(*this);
    const bool ok = statement.ExecDirect(sql);
    // The error belongs to the local statement and must be copied before that goes out of scope.
    if (!ok)
        SetLastError(statement.LastError(), statement.LastState());
    return ok;
}

QString Connection::DbmsName() const
{
    if (!m_bOpen)
        return QString();
    SQLCHAR name[256] = {};
    SQLSMALLINT length = 0;
    if (!SQL_SUCCEEDED(SQLGetInfo(m_hDbc, SQL_DBMS_NAME, name, sizeof name, &length)))
        return QString();
    return QString::fromUtf8(reinterpret_cast<char*>(name));
}

bool Connection::InTransaction() const
{
    SQLULEN autocommit = SQL_AUTOCOMMIT_ON;
    // A closed connection or a failed query gives false, the same as automatic commit.
    return m_bOpen && SQL_SUCCEEDED(SQLGetConnectAttr(m_hDbc, SQL_ATTR_AUTOCOMMIT, &autocommit, 0, nullptr))
        && autocommit == SQL_AUTOCOMMIT_OFF;
}

bool Connection::SetAttribute(int attribute, long value)
{
    if (!m_hDbc)
        return false;
    // The number itself travels in the pointer argument; SQL_IS_INTEGER says that it is not an
    // address. An open connection is not required, only the handle.
    const SQLRETURN rc = SQLSetConnectAttr(m_hDbc, attribute, reinterpret_cast<SQLPOINTER>(value), SQL_IS_INTEGER);
    if (!SQL_SUCCEEDED(rc)) {
        TakeDiagnostics(SQL_HANDLE_DBC, m_hDbc);
        return false;
    }
    return true;
}

void Connection::TakeDiagnostics(short handleType, void* handle)
{
    const std::vector<DiagRecord> records = ReadDiagnostics(handleType, handle);
    m_strLastError = DiagnosticText(records);
    // ODBC ranks the most important record first, so its state stands for the whole failure.
    m_strLastState = records.empty() ? QString() : records.front().state;
}

void Connection::SetLastError(const QString& text, const QString& state)
{
    m_strLastError = text;
    m_strLastState = state;
}

}  // namespace platform::odbc
