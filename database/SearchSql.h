#pragma once

#include "SearchText.h"

#include <QString>
#include <QStringList>

struct SqlDialect;

// One criterion of the field search written as an SQL condition over a KesData column, for
// the criteria search to join into its WHERE text.
//
// The values come from the user or from a saved search file, so they never reach the
// statement as SQL: a text value is written as a string literal (quotes doubled), a number
// must read as a number and a date as a date of the "TimeFormat" setting, a yes/no value as
// one of the yes/no words; anything else refuses the criterion. Pattern matches ignore case
// on every engine (the dialect's LIKE), and dates are written as {ts '...'} escapes.
// A pattern value's own '%' and '_' match themselves (escaped by '!' with ESCAPE '!').

// How the column's values compare.
enum class SearchColumnKind { Text, Number, Date, Flag };

// The criterion operators in the order the criteria search offers them.
enum class SearchOperator { Contains = 0, BeginsWith = 1, EndsWith = 2, Equals = 3, Greater = 4, Less = 5, Between = 6,
                            In = 7 };

struct SearchCondition {
    QString column;                               // the column's name in KesData
    SearchColumnKind kind = SearchColumnKind::Text;
    SearchOperator op = SearchOperator::Contains;
    QStringList values;                           // one value; two for Between; one or more for In
    bool negated = false;                         // NOT (...)
};

// Appends the connector and "(column ...)" or "NOT (column ...)" to the WHERE text. False, with
// the text unchanged, when a value does not fit the column's kind or the operator does not
// apply to it (date columns take equals, greater, less and between; yes/no columns equals).
bool AppendSearchCondition(QString& where, const SqlDialect& dialect, SearchConnector connector,
                           const SearchCondition& condition);

// True when the text is one SQL condition: no statement separator and no comment outside its
// string literals and quoted names, read by the engine's own rules (on PostgreSQL E'...' and
// $tag$...$tag$ strings, and backslash escapes in every string whatever the server's setting;
// on SQLite `name` and [name]). The field search refuses any other text.
bool IsSingleCondition(const QString& where, const SqlDialect& dialect);
