#pragma once

#include "platform/odbc/Recordset.h"

#include <QString>

// The SQL that differs between engines, chosen from the engine's own name (SQL_DBMS_NAME), and
// the quoting of values that reach SQL from outside.

// Only engines whose string literals follow the standard (a quote is doubled, a backslash is an
// ordinary character) are listed: QuoteSqlText is safe on exactly those.
enum class SqlEngine { Other, SQLite, PostgreSQL };

// One engine's words and habits.
//
// The statements of the collection schema are written with the type words LONG, TEXT(n), MEMO,
// LONGBINARY, DATETIME and BIT; TranslateTypeWords replaces them with the engine's words. An
// engine with `rewrite` false gets the statements as written.
struct SqlDialect {
    SqlEngine engine = SqlEngine::Other;
    const char* name = "";           // for messages and tests
    bool rewrite = false;            // type words are replaced
    const char* longWord = "LONG";
    const char* varcharWord = "TEXT";  // replaces TEXT when a '(' follows
    const char* memoWord = "MEMO";
    const char* longBinaryWord = "LONGBINARY";
    const char* dateTimeWord = "DATETIME";
    const char* bitWord = "BIT";
    bool bracketsToQuotes = false;   // [name] is written "name" in lower case (the engine's folding)
    bool serverMode = false;         // a shared multi-user engine: every record set has its own connection
    const char* likeOperator = "LIKE";  // a pattern match that ignores case
    // Run on every new connection: another client's lock is waited for one short step at a time
    // (platform::odbc::kLockWaitStepMs), so that the program can pump and ask between steps.
    QString sessionSetup;
    // Locks the master keyword list against other writers until the transaction ends, so that
    // "find or create a keyword" is one step for every user; empty: the engine needs none.
    QString lockKeywords;
    // Applied to a date column, gives its value in a form that compares as a date ("" when the
    // column already does): SQLite keeps dates as texts, with or without fractions of a second.
    const char* dateValueFunction = "";
};

// The dialect of an engine by its SQL_DBMS_NAME; an unknown engine gets the words as written.
const SqlDialect& DialectForDbms(const QString& dbmsName);
const SqlDialect& DialectFor(SqlEngine engine);

// Rewrites the type words of a creation statement for the dialect. Words inside string
// literals and quoted names are left alone; [name] follows the dialect.
QString TranslateTypeWords(const QString& sql, const SqlDialect& dialect);

// The text with every single quote doubled, for use between single quotes.
QString QuoteSqlText(const QString& text);
// The text as an SQL string literal: in single quotes, quotes doubled.
QString SqlTextLiteral(const QString& text);
// A date and time as an ODBC escape, {ts 'YYYY-MM-DD HH:MM:SS'}, understood by every engine.
QString SqlDateLiteral(const platform::odbc::Timestamp& t);
