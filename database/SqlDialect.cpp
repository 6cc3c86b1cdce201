/*
 * Holds the SQL wording for the known engines and turns schema statements and values into text for
 * them. An engine name leads through DialectForDbms to one of three shared, constant dialects, and
 * TranslateTypeWords then reads its words and flags from that dialect. The literal functions at
 * the end take no dialect, so their output is the same for all engines.
 */
#include "SqlDialect.h"

#include "platform/odbc/LockWait.h"

namespace {

SqlDialect MakeSQLite()
{
    SqlDialect d;
    d.engine = SqlEngine::SQLite;
    d.name = "SQLite";
    d.rewrite = true;
    d.longWord = "INTEGER";
    d.varcharWord = "VARCHAR";
    d.memoWord = "TEXT";
    d.longBinaryWord = "BLOB";
    d.dateTimeWord = "TIMESTAMP";
    d.bitWord = "BIT";
    d.likeOperator = "LIKE";  // ASCII letters ignore case (the driver's own busy wait is set when connecting)
    d.dateValueFunction = "datetime";  // 'YYYY-MM-DD HH:MM:SS', whatever the text held
    return d;
}

SqlDialect MakePostgreSQL()
{
    SqlDialect d;
    d.engine = SqlEngine::PostgreSQL;
    d.name = "PostgreSQL";
    d.rewrite = true;
    d.longWord = "INTEGER";
    d.varcharWord = "VARCHAR";
    d.memoWord = "TEXT";
    d.longBinaryWord = "BYTEA";
    d.dateTimeWord = "TIMESTAMP";
    d.bitWord = "BOOLEAN";
    d.bracketsToQuotes = true;
    d.serverMode = true;
    d.likeOperator = "ILIKE";
    // PostgreSQL reads a bare lock_timeout number as milliseconds, the unit of kLockWaitStepMs. A
    // statement that waits longer for a lock fails.
    d.sessionSetup = QStringLiteral("SET lock_timeout = %1").arg(platform::odbc::kLockWaitStepMs);
    // This mode conflicts with itself and with the lock that INSERT, UPDATE and DELETE take, while
    // plain reads go on. PostgreSQL accepts LOCK TABLE only inside a transaction and holds the
    // lock until its end.
    d.lockKeywords = QStringLiteral("LOCK TABLE KesKeys IN SHARE ROW EXCLUSIVE MODE");
    return d;
}

bool IsWordStart(QChar c) { return c.isLetter() || c == QLatin1Char('_'); }
bool IsWordPart(QChar c) { return c.isLetterOrNumber() || c == QLatin1Char('_'); }

}  // namespace

const SqlDialect& DialectFor(SqlEngine engine)
{
    // Each dialect is built once, on the first call, and lives until the program ends, so callers
    // may keep the reference.
    static const SqlDialect other;
    static const SqlDialect sqlite = MakeSQLite();
    static const SqlDialect postgres = MakePostgreSQL();
    switch (engine) {
    case SqlEngine::SQLite: return sqlite;
    case SqlEngine::PostgreSQL: return postgres;
    case SqlEngine::Other: break;
    }
    return other;
}

const SqlDialect& DialectForDbms(const QString& dbmsName)
{
    if (dbmsName.startsWith(QLatin1String("SQLite"), Qt::CaseInsensitive))
        return DialectFor(SqlEngine::SQLite);
    if (dbmsName.startsWith(QLatin1String("PostgreSQL"), Qt::CaseInsensitive))
        return DialectFor(SqlEngine::PostgreSQL);
    return DialectFor(SqlEngine::Other);
}

// Walks the statement once, copying quoted parts whole and comparing the other words one at a
// time. On PostgreSQL, "[Name] TEXT(50)" becomes "name" in double quotes followed by VARCHAR(50).
QString TranslateTypeWords(const QString& sql, const SqlDialect& d)
{
    if (!d.rewrite)
        return sql;
    QString out;
    out.reserve(sql.size() + 16);
    const qsizetype n = sql.size();
    qsizetype i = 0;
    while (i < n) {
        const QChar c = sql[i];
        if (c == QLatin1Char('\'') || c == QLatin1Char('"')) {
            // A literal or a quoted name, copied as it stands (a doubled quote stays inside).
            qsizetype j = i + 1;
            while (j < n) {
                if (sql[j] == c) {
                    if (j + 1 < n && sql[j + 1] == c) {
                        j += 2;
                        continue;
                    }
                    break;
                }
                ++j;
            }
            out += sql.mid(i, j + 1 - i);
            i = j + 1;
            continue;
        }
        if (c == QLatin1Char('[')) {
            const qsizetype close = sql.indexOf(QLatin1Char(']'), i + 1);
            if (close > i) {
                const QString name = sql.mid(i + 1, close - i - 1);
                if (d.bracketsToQuotes) {
                    // PostgreSQL folds unquoted names to lower case, so the quoted form must be
                    // lower case too if both spellings are to mean the same table or column.
                    QString quoted = name.toLower();
                    quoted.replace(QLatin1Char('"'), QLatin1String("\"\""));
                    out += QLatin1Char('"') + quoted + QLatin1Char('"');
                } else {
                    out += sql.mid(i, close + 1 - i);
                }
                i = close + 1;
                continue;
            }
        }
        if (!IsWordStart(c)) {
            out += c;
            ++i;
            continue;
        }
        qsizetype j = i;
        while (j < n && IsWordPart(sql[j]))
            ++j;
        const QString word = sql.mid(i, j - i);
        // Whole words are compared, with case: LONG inside LONGBINARY is not touched, and "long"
        // stays as written. TEXT counts as a type only when the bracket follows at once, so "TEXT
        // (50)" is copied unchanged.
        if (word == QLatin1String("LONG"))
            out += QLatin1String(d.longWord);
        else if (word == QLatin1String("MEMO"))
            out += QLatin1String(d.memoWord);
        else if (word == QLatin1String("LONGBINARY"))
            out += QLatin1String(d.longBinaryWord);
        else if (word == QLatin1String("DATETIME"))
            out += QLatin1String(d.dateTimeWord);
        else if (word == QLatin1String("BIT"))
            out += QLatin1String(d.bitWord);
        else if (word == QLatin1String("TEXT") && j < n && sql[j] == QLatin1Char('('))
            out += QLatin1String(d.varcharWord);
        else
            out += word;
        i = j;
    }
    return out;
}

QString QuoteSqlText(const QString& text)
{
    if (!text.contains(QLatin1Char('\'')))
        return text;
    QString out = text;
    out.replace(QLatin1Char('\''), QLatin1String("''"));
    return out;
}

QString SqlTextLiteral(const QString& text)
{
    return QLatin1Char('\'') + QuoteSqlText(text) + QLatin1Char('\'');
}

QString SqlDateLiteral(const platform::odbc::Timestamp& t)
{
    // The fields are padded with zeros to a fixed width: 5 March 2024, 7:08:09 gives {ts
    // '2024-03-05 07:08:09'}.
    return QString::asprintf("{ts '%04d-%02d-%02d %02d:%02d:%02d'}", int(t.year), int(t.month), int(t.day), int(t.hour),
                             int(t.minute), int(t.second));
}
