/*
 * Runs a transaction through ODBC's commit mode, or through a save point when one is already open.
 * Commit, Rollback and the destructor all go through End, which acts once.
 */
#include "Transaction.h"

#include "platform/odbc/Connection.h"

#include <sql.h>
#include <sqlext.h>

CTransaction::CTransaction(platform::odbc::Connection& connection) : m_connection(connection)
{
    if (!connection.IsOpen())
        return;
    if (connection.InTransaction()) {
        static unsigned s_nextSavePoint = 0;
        m_strSavePoint = QStringLiteral("KesSave%1").arg(++s_nextSavePoint);
        m_bActive = connection.Execute(QStringLiteral("SAVEPOINT ") + m_strSavePoint);
        return;
    }
    m_bActive = connection.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
}

CTransaction::~CTransaction()
{
    Rollback();
}

bool CTransaction::End(bool commit)
{
    if (!m_bActive)
        return false;
    // Cleared first, so the destructor's Rollback does nothing after a Commit.
    m_bActive = false;
    if (!m_strSavePoint.isEmpty()) {
        const QString release = QStringLiteral("RELEASE SAVEPOINT ") + m_strSavePoint;
        if (commit)
            return m_connection.Execute(release);
        m_connection.Execute(QStringLiteral("ROLLBACK TO SAVEPOINT ") + m_strSavePoint);
        // Rolling back to a save point leaves it standing, so it is released as well.
        m_connection.Execute(release);
        return true;
    }
    bool ended = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_connection.Handle(), commit ? SQL_COMMIT : SQL_ROLLBACK));
    if (!ended) {
        m_connection.TakeDiagnostics(SQL_HANDLE_DBC, m_connection.Handle());
        // The rollback must come before automatic commit returns, because switching that on
        // commits whatever is still open.
        if (commit)
            SQLEndTran(SQL_HANDLE_DBC, m_connection.Handle(), SQL_ROLLBACK);
    }
    m_connection.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON);
    return ended;
}

bool CTransaction::Commit()
{
    return End(true);
}

void CTransaction::Rollback()
{
    End(false);
}
