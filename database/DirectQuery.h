#pragma once

#include "platform/odbc/Statement.h"

#include <QString>

#include <cstdint>
#include <vector>

class CCollectionDatabase;

// Queries that only read identifiers or one number, run straight on the collection's connection
// without a record set: the searches and the identifier look-ups read nothing else, and a record
// set would read every row twice. A failure leaves the driver's text in
// CCollectionDatabase::LastError().

// The first column of every row, as a 32-bit number (a NULL reads as 0). False when the
// statement fails.
bool QueryIdentifiers(CCollectionDatabase* pDatabase, const QString& sql, std::vector<std::int32_t>* ids);
// The first two columns of every row.
bool QueryIdentifierPairs(CCollectionDatabase* pDatabase, const QString& sql,
                          std::vector<std::pair<std::int32_t, std::int32_t>>* pairs);
// The first column of the first row; *value 0 and *isNull true when there is no row or it is NULL.
bool QueryNumber(CCollectionDatabase* pDatabase, const QString& sql, std::int32_t* value, bool* isNull = nullptr);
// True when the statement runs (a probe such as "SELECT ID FROM KesThum WHERE 1 = 0"); the last
// error is left alone.
bool QueryRuns(CCollectionDatabase* pDatabase, const QString& sql);
// Runs `sql` on a statement of the collection's connection. False, with the driver's text as the
// last error, when the engine refuses it.
bool ExecDirectReported(platform::odbc::Statement& statement, const QString& sql);
// Runs one statement with its parameters ('?' markers, in order) on the collection's
// connection. False when the engine refuses it.
bool ExecuteBound(CCollectionDatabase* pDatabase, const QString& sql, const std::vector<platform::odbc::Param>& params);
