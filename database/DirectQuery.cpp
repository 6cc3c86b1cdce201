/*
 * Runs SQL text directly on a collection's connection and returns plain numbers or just success.
 * Each query makes its own statement, which lives until the function returns. Apart from the plain
 * probe, a failure leaves the driver's text as the collection database's last error, or an empty
 * text when the collection is not open. The row-reading queries share one fetch loop that hands
 * each row to a callback.
 */
#include "DirectQuery.h"

#include "CollectionDatabase.h"

#include "platform/odbc/Statement.h"

using platform::odbc::ReadAs;
using platform::odbc::Statement;
using platform::odbc::Value;

namespace {

// Takes the number as it is, or parses it when the driver delivers text: " 42 " gives 42. NULL,
// unparsable text and other types give 0.
std::int32_t AsNumber(const Value& v)
{
    if (const auto* n = std::get_if<std::int32_t>(&v))
        return *n;
    if (const auto* t = std::get_if<QString>(&v))
        return t->trimmed().toInt();
    return 0;
}

// A query on a collection that is not open fails with no driver text.
bool IsOpenElseClearError(CCollectionDatabase* pDatabase)
{
    if (pDatabase && pDatabase->IsOpen())
        return true;
    CCollectionDatabase::SetLastError(QString());
    return false;
}

// Runs the statement and hands each row's first `columns` numbers to `row`.
template <class Row>
bool ForEachRow(CCollectionDatabase* pDatabase, const QString& sql, int columns, Row row)
{
    if (!IsOpenElseClearError(pDatabase))
        return false;
    Statement statement(pDatabase->Connection());
    if (!ExecDirectReported(statement, sql))
        return false;
    for (;;) {
        bool end = false;
        // Fetch returns false both at the end of the rows and on an error; only the end flag tells
        // them apart.
        if (!statement.Fetch(&end)) {
            if (end)
                return true;
            CCollectionDatabase::SetLastError(statement.LastError());
            return false;
        }
        // Room for two numbers, so callers may ask for at most two columns.
        std::int32_t values[2] = {0, 0};
        for (int c = 0; c < columns; ++c) {
            Value v;
            // Result columns count from 1, the array from 0.
            if (!statement.GetData(c + 1, ReadAs::Long, &v)) {
                CCollectionDatabase::SetLastError(statement.LastError());
                return false;
            }
            values[c] = AsNumber(v);
        }
        // A callback returning false ends the reading early, which still counts as success.
        if (!row(values, columns))
            return true;
    }
}

}  // namespace

// Sets the last error only on failure; after a success an older text stays, so callers should go
// by the return value.
bool ExecDirectReported(Statement& statement, const QString& sql)
{
    if (statement.ExecDirect(sql))
        return true;
    CCollectionDatabase::SetLastError(statement.LastError());
    return false;
}

bool QueryIdentifiers(CCollectionDatabase* pDatabase, const QString& sql, std::vector<std::int32_t>* ids)
{
    // Cleared before anything can fail, so old contents never survive. After an error midway the
    // rows read so far remain, and only the return value shows the list is incomplete.
    ids->clear();
    return ForEachRow(pDatabase, sql, 1, [ids](const std::int32_t* v, int) {
        ids->push_back(v[0]);
        return true;
    });
}

bool QueryIdentifierPairs(CCollectionDatabase* pDatabase, const QString& sql,
                          std::vector<std::pair<std::int32_t, std::int32_t>>* pairs)
{
    pairs->clear();
    return ForEachRow(pDatabase, sql, 2, [pairs](const std::int32_t* v, int) {
        pairs->emplace_back(v[0], v[1]);
        return true;
    });
}

bool QueryNumber(CCollectionDatabase* pDatabase, const QString& sql, std::int32_t* value, bool* isNull)
{
    *value = 0;
    // No row at all is reported like a NULL: value 0, isNull true, and the call succeeds.
    bool none = true;
    if (!IsOpenElseClearError(pDatabase))
        return false;
    Statement statement(pDatabase->Connection());
    if (!ExecDirectReported(statement, sql))
        return false;
    bool end = false;
    if (statement.Fetch(&end)) {
        Value v;
        if (!statement.GetData(1, ReadAs::Long, &v)) {
            CCollectionDatabase::SetLastError(statement.LastError());
            return false;
        }
        none = platform::odbc::IsNull(v);
        *value = none ? 0 : AsNumber(v);
    } else if (!end) {
        CCollectionDatabase::SetLastError(statement.LastError());
        return false;
    }
    // Written only on success; after a failure the caller's flag keeps its former value.
    if (isNull)
        *isNull = none;
    return true;
}

// Tells only whether the engine accepts the statement. It leaves the last error alone, so a
// refusal here does not overwrite an earlier message.
bool QueryRuns(CCollectionDatabase* pDatabase, const QString& sql)
{
    if (!pDatabase || !pDatabase->IsOpen())
        return false;
    Statement statement(pDatabase->Connection());
    return statement.ExecDirect(sql);
}

// The values travel as parameters beside the SQL text, so they need no quoting in it.
bool ExecuteBound(CCollectionDatabase* pDatabase, const QString& sql, const std::vector<platform::odbc::Param>& params)
{
    if (!IsOpenElseClearError(pDatabase))
        return false;
    Statement statement(pDatabase->Connection());
    if (!statement.Execute(sql, params)) {
        CCollectionDatabase::SetLastError(statement.LastError());
        return false;
    }
    return true;
}
