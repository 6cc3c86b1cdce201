#include "Transaction.h"

#include "platform/odbc/Connection.h"

#include <sql.h>
#include <sqlext.h>

CTransaction::CTransaction(platform::odbc::Connection& connection) : m_connection(connection)
{
    m_bActive = connection.IsOpen() && connection.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF);
}

CTransaction::~CTransaction()
{
    Rollback();
}

bool CTransaction::End(bool commit)
{
    if (!m_bActive)
        return false;
    m_bActive = false;
    bool ended = SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, m_connection.Handle(), commit ? SQL_COMMIT : SQL_ROLLBACK));
    if (!ended) {
        m_connection.TakeDiagnostics(SQL_HANDLE_DBC, m_connection.Handle());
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
