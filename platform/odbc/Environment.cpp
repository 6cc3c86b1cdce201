#include "Environment.h"

#include "Error.h"

#include <QStringList>

#include <sql.h>
#include <sqlext.h>

namespace platform::odbc {

Environment& Environment::Shared()
{
    static Environment env;
    return env;
}

Environment::Environment()
{
    SQLHENV h = SQL_NULL_HENV;
    if (SQL_SUCCEEDED(SQLAllocHandle(SQL_HANDLE_ENV, SQL_NULL_HANDLE, &h))) {
        SQLSetEnvAttr(h, SQL_ATTR_ODBC_VERSION, reinterpret_cast<SQLPOINTER>(SQL_OV_ODBC3), 0);
        m_hEnv = h;
    }
}

Environment::~Environment()
{
    if (m_hEnv)
        SQLFreeHandle(SQL_HANDLE_ENV, m_hEnv);
}

namespace {

// Walks one of the driver manager's lists (data sources, drivers) from its first entry:
// `fetch(direction)` reads one entry and keeps it when the call succeeded. True at the end of
// the list; false, with the manager's reason in *error, when a call failed.
template <typename Fetch>
bool WalkList(void* env, QString* error, Fetch fetch)
{
    if (!env) {
        if (error)
            *error = QStringLiteral("The ODBC driver manager could not be started.");
        return false;
    }
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        const SQLRETURN rc = fetch(direction);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            if (error)
                *error = DiagnosticText(ReadDiagnostics(SQL_HANDLE_ENV, env));
            return false;
        }
        direction = SQL_FETCH_NEXT;
    }
}

}  // namespace

bool Environment::DataSources(std::vector<DataSourceInfo>* out, QString* error)
{
    out->clear();
    return WalkList(m_hEnv, error, [&](SQLUSMALLINT direction) {
        SQLCHAR name[512] = {};
        SQLCHAR driver[512] = {};
        SQLSMALLINT nameLength = 0, driverLength = 0;
        const SQLRETURN rc = SQLDataSources(m_hEnv, direction, name, sizeof name, &nameLength, driver,
                                            sizeof driver, &driverLength);
        if (SQL_SUCCEEDED(rc))
            out->push_back({QString::fromUtf8(reinterpret_cast<char*>(name)),
                            QString::fromUtf8(reinterpret_cast<char*>(driver))});
        return rc;
    });
}

bool Environment::Drivers(std::vector<DriverInfo>* out, QString* error)
{
    out->clear();
    return WalkList(m_hEnv, error, [&](SQLUSMALLINT direction) {
        SQLCHAR description[512] = {};
        SQLCHAR attributes[2048] = {};
        SQLSMALLINT descLength = 0, attrLength = 0;
        const SQLRETURN rc = SQLDrivers(m_hEnv, direction, description, sizeof description, &descLength,
                                        attributes, sizeof attributes, &attrLength);
        if (!SQL_SUCCEEDED(rc))
            return rc;
        // The attributes come as NUL-separated items ended by a double NUL.
        QStringList items;
        const char* p = reinterpret_cast<const char*>(attributes);
        const char* end = p + sizeof attributes;
        while (p < end && *p) {
            const QByteArray item(p);
            items << QString::fromUtf8(item);
            p += item.size() + 1;
        }
        out->push_back({QString::fromUtf8(reinterpret_cast<char*>(description)), items.join(QLatin1Char(';'))});
        return rc;
    });
}

}  // namespace platform::odbc
