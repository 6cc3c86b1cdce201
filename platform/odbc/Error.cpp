/*
 * Collects the diagnostic records ODBC keeps for a handle, joins their messages into one text, and
 * builds the exception that carries a message with its SQLSTATE.
 */
#include "Error.h"

#include <QStringList>

#include <sql.h>
#include <sqlext.h>

namespace platform::odbc {

std::vector<DiagRecord> ReadDiagnostics(short handleType, void* handle)
{
    std::vector<DiagRecord> records;
    if (!handle)
        return records;
    // Record numbers start at 1; the loop ends at the first number for which no record can be
    // read.
    for (SQLSMALLINT i = 1;; ++i) {
        // Five characters and the terminating NUL.
        SQLCHAR state[6] = {};
        SQLINTEGER native = 0;
        SQLCHAR text[1024] = {};
        SQLSMALLINT length = 0;
        const SQLRETURN rc = SQLGetDiagRec(handleType, handle, i, state, &native, text, sizeof text, &length);
        if (!SQL_SUCCEEDED(rc))
            break;
        records.push_back({QString::fromLatin1(reinterpret_cast<char*>(state)), int(native),
                           QString::fromUtf8(reinterpret_cast<char*>(text)).trimmed()});
    }
    return records;
}

QString DiagnosticText(const std::vector<DiagRecord>& records)
{
    QStringList parts;
    for (const DiagRecord& r : records)
        parts << r.message;
    return parts.join(QLatin1Char('\n'));
}

Error::Error(const QString& message, const QString& state)
    : std::runtime_error(message.toStdString()), m_message(message), m_state(state)
{
}

}  // namespace platform::odbc
