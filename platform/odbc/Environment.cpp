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

// SQLDataSources and SQLDrivers: one entry of a list as two texts.
using ListCall = SQLRETURN (*)(SQLHENV, SQLUSMALLINT, SQLCHAR*, SQLSMALLINT, SQLSMALLINT*, SQLCHAR*, SQLSMALLINT,
                               SQLSMALLINT*);

// Walks one of the driver manager's lists from its first entry, handing each entry's two
// texts (buffers of `FirstSize` and `SecondSize` bytes, zeroed before each call) to `keep`.
// True at the end of the list; false, with the manager's reason in *error, when a call failed.
template <SQLSMALLINT FirstSize, SQLSMALLINT SecondSize, typename Keep>
bool WalkList(void* env, ListCall call, QString* error, Keep keep)
{
    if (!env) {
        if (error)
            *error = QStringLiteral("The ODBC driver manager could not be started.");
        return false;
    }
    SQLUSMALLINT direction = SQL_FETCH_FIRST;
    for (;;) {
        SQLCHAR first[FirstSize] = {};
        SQLCHAR second[SecondSize] = {};
        SQLSMALLINT firstLength = 0, secondLength = 0;
        const SQLRETURN rc = call(env, direction, first, FirstSize, &firstLength, second, SecondSize, &secondLength);
        if (rc == SQL_NO_DATA)
            return true;
        if (!SQL_SUCCEEDED(rc)) {
            if (error)
                *error = DiagnosticText(ReadDiagnostics(SQL_HANDLE_ENV, env));
            return false;
        }
        keep(reinterpret_cast<const char*>(first), reinterpret_cast<const char*>(second));
        direction = SQL_FETCH_NEXT;
    }
}

}  // namespace

bool Environment::DataSources(std::vector<DataSourceInfo>* out, QString* error)
{
    out->clear();
    return WalkList<512, 512>(m_hEnv, SQLDataSources, error, [&](const char* name, const char* driver) {
        out->push_back({QString::fromUtf8(name), QString::fromUtf8(driver)});
    });
}

bool Environment::Drivers(std::vector<DriverInfo>* out, QString* error)
{
    out->clear();
    constexpr SQLSMALLINT kAttributesSize = 2048;
    return WalkList<512, kAttributesSize>(m_hEnv, SQLDrivers, error, [&](const char* description, const char* attributes) {
        // The attributes come as NUL-separated items ended by a double NUL.
        QStringList items;
        const char* p = attributes;
        const char* end = p + kAttributesSize;
        while (p < end && *p) {
            const QByteArray item(p);
            items << QString::fromUtf8(item);
            p += item.size() + 1;
        }
        out->push_back({QString::fromUtf8(description), items.join(QLatin1Char(';'))});
    });
}

}  // namespace platform::odbc
