#include "SearchSql.h"

#include "SqlDialect.h"

#include "app/DateTimeValue.h"

#include <QDateTime>
#include <QRegularExpression>
#include <QTimeZone>

#include <vector>

namespace {

// The column as the engine finds it: a plain name as it stands, any other name quoted (in
// lower case where the engine folds the names it created).
QString ColumnSql(const QString& column, const SqlDialect& dialect)
{
    static const QRegularExpression plain(QStringLiteral("^[A-Za-z_][A-Za-z0-9_]*$"));
    if (plain.match(column).hasMatch())
        return column;
    QString name = dialect.bracketsToQuotes ? column.toLower() : column;
    name.replace(QLatin1Char('"'), QLatin1String("\"\""));
    return QLatin1Char('"') + name + QLatin1Char('"');
}

// A number as the user wrote it (sign, digits, a decimal point), or empty when it is none.
QString NumberSql(const QString& value)
{
    static const QRegularExpression number(QStringLiteral("^[+-]?(\\d+(\\.\\d*)?|\\.\\d+)$"));
    const QString v = value.trimmed();
    return number.match(v).hasMatch() ? v : QString();
}

// Digits, a sign and a point: what a part of a number may be in a pattern.
QString NumberPatternSql(const QString& value)
{
    static const QRegularExpression part(QStringLiteral("^[+-]?[0-9.]+$"));
    const QString v = value.trimmed();
    return part.match(v).hasMatch() ? v : QString();
}

// The text with the pattern characters '%' and '_' (and the escape '!' itself) escaped by '!'.
QString EscapeLikeText(const QString& text)
{
    QString out;
    out.reserve(text.size());
    for (QChar ch : text) {
        if (ch == QLatin1Char('%') || ch == QLatin1Char('_') || ch == QLatin1Char('!'))
            out += QLatin1Char('!');
        out += ch;
    }
    return out;
}

// A date of the "TimeFormat" setting. *dateOnly when the text holds no time of day (three
// numbers at most), which makes the criterion cover the whole day.
bool ParseDate(const QString& value, CDateTimeValue* date, bool* dateOnly)
{
    date->Parse(value.trimmed());
    if (!date->IsValid())
        return false;
    static const QRegularExpression numbers(QStringLiteral("\\d+"));
    int count = 0;
    for (auto it = numbers.globalMatch(value); it.hasNext(); it.next())
        ++count;
    *dateOnly = count <= 3;
    return true;
}

// A moment as a date literal; whole seconds.
QString DateSql(const QDateTime& t)
{
    platform::odbc::Timestamp ts;
    ts.year = std::int16_t(t.date().year());
    ts.month = std::uint16_t(t.date().month());
    ts.day = std::uint16_t(t.date().day());
    ts.hour = std::uint16_t(t.time().hour());
    ts.minute = std::uint16_t(t.time().minute());
    ts.second = std::uint16_t(t.time().second());
    return SqlDateLiteral(ts);
}
// A date criterion covers the seconds from its first up to, not including, its end: a whole day
// for a date alone, else the second given. Stored values with fractions of a second, and the
// last second of a day, then fall inside.
QDateTime CoveredFirst(const CDateTimeValue& d, bool dateOnly)
{
    return QDateTime(QDate(d.year, d.month, d.day), dateOnly ? QTime(0, 0) : QTime(d.hour, d.minute, d.second), QTimeZone::utc());
}
QDateTime CoveredEnd(const CDateTimeValue& d, bool dateOnly)
{
    const QDateTime first = CoveredFirst(d, dateOnly);
    return dateOnly ? first.addDays(1) : first.addSecs(1);
}

// A yes/no word as the record set reads one: 1, on, true, y... or 0, off, false, n...
QString FlagSql(const QString& value)
{
    const QString v = value.trimmed();
    for (const char* yes : {"1", "on", "true", "y"})
        if (v.startsWith(QLatin1String(yes), Qt::CaseInsensitive))
            return QStringLiteral("TRUE");
    for (const char* no : {"0", "off", "false", "n"})
        if (v.startsWith(QLatin1String(no), Qt::CaseInsensitive))
            return QStringLiteral("FALSE");
    return QString();
}

// The condition after the column, without the closing parenthesis; empty when it cannot be
// written.
QString ConditionBody(const QString& c, const SqlDialect& dialect, const SearchCondition& s)
{
    const QStringList& v = s.values;
    const QString like = QLatin1Char(' ') + QLatin1String(dialect.likeOperator) + QLatin1Char(' ');
    const bool pattern = s.op == SearchOperator::Contains || s.op == SearchOperator::BeginsWith
        || s.op == SearchOperator::EndsWith;
    if (v.isEmpty() || (s.op == SearchOperator::Between && v.size() < 2))
        return QString();

    switch (s.kind) {
    case SearchColumnKind::Text:
    case SearchColumnKind::Number: {
        const bool text = s.kind == SearchColumnKind::Text;
        if (pattern) {
            const QString part = text ? v[0] : NumberPatternSql(v[0]);
            if (part.isEmpty() && !text)
                return QString();
            // The value's own '%' and '_' match themselves.
            const QString escaped = EscapeLikeText(part);
            const QString p = s.op == SearchOperator::Contains ? QLatin1Char('%') + escaped + QLatin1Char('%')
                : s.op == SearchOperator::BeginsWith           ? escaped + QLatin1Char('%')
                                                               : QLatin1Char('%') + escaped;
            const QString escape = escaped.size() != part.size() ? QStringLiteral(" ESCAPE '!'") : QString();
            // A number column is matched on its digits.
            return (text ? c : QStringLiteral("CAST(%1 AS TEXT)").arg(c)) + like + SqlTextLiteral(p) + escape;
        }
        QStringList items;
        for (const QString& value : v) {
            const QString item = text ? SqlTextLiteral(value) : NumberSql(value);
            if (item.isEmpty())
                return QString();
            items << item;
        }
        switch (s.op) {
        case SearchOperator::Equals: return c + QStringLiteral(" = ") + items[0];
        case SearchOperator::Greater: return c + QStringLiteral(" > ") + items[0];
        case SearchOperator::Less: return c + QStringLiteral(" < ") + items[0];
        case SearchOperator::Between: return c + QStringLiteral(" BETWEEN %1 AND %2").arg(items[0], items[1]);
        case SearchOperator::In: return c + QStringLiteral(" IN(") + items.join(QLatin1Char(',')) + QLatin1Char(')');
        default: return QString();
        }
    }
    case SearchColumnKind::Date: {
        CDateTimeValue a, b;
        bool aDay = false, bDay = false;
        if (!ParseDate(v[0], &a, &aDay))
            return QString();
        const QString d = *dialect.dateValueFunction ? QLatin1String(dialect.dateValueFunction) + QLatin1Char('(') + c + QLatin1Char(')') : c;
        switch (s.op) {
        case SearchOperator::Equals:
            return d + QStringLiteral(" >= %1 AND %2 < %3").arg(DateSql(CoveredFirst(a, aDay)), d, DateSql(CoveredEnd(a, aDay)));
        case SearchOperator::Greater: return d + QStringLiteral(" >= ") + DateSql(CoveredEnd(a, aDay));
        case SearchOperator::Less: return d + QStringLiteral(" < ") + DateSql(CoveredFirst(a, aDay));
        case SearchOperator::Between:
            if (!ParseDate(v[1], &b, &bDay))
                return QString();
            return d + QStringLiteral(" >= %1 AND %2 < %3").arg(DateSql(CoveredFirst(a, aDay)), d, DateSql(CoveredEnd(b, bDay)));
        default: return QString();
        }
    }
    case SearchColumnKind::Flag: {
        const QString flag = FlagSql(v[0]);
        if (s.op != SearchOperator::Equals || flag.isEmpty())
            return QString();
        return c + QStringLiteral(" = ") + flag;
    }
    }
    return QString();
}

}  // namespace

bool AppendSearchCondition(QString& where, const SqlDialect& dialect, SearchConnector connector,
                           const SearchCondition& condition)
{
    const QString body = ConditionBody(ColumnSql(condition.column, dialect), dialect, condition);
    if (body.isEmpty())
        return false;
    switch (connector) {
    case SearchConnector::And: where += QStringLiteral(" AND "); break;
    case SearchConnector::Or: where += QStringLiteral(" OR "); break;
    case SearchConnector::None: break;
    }
    where += (condition.negated ? QStringLiteral("NOT (") : QStringLiteral("(")) + body + QLatin1Char(')');
    return true;
}

namespace {

bool IsNamePart(QChar c)
{
    return c.isLetterOrNumber() || c == QLatin1Char('_') || c == QLatin1Char('$');
}

// How one reading of the text treats its quotes.
struct Reading {
    bool sqliteNames = false;      // `name` and [name] are quoted names
    bool postgres = false;         // E'...' strings and $tag$...$tag$ quotes
    bool backslashInStrings = false;  // a backslash escapes the next character in every '...'
};

// The end of a quoted run that began at `open` with the quote q (a doubled q stays inside, and
// with `backslash` a backslash takes the next character along); -1 when it does not end.
qsizetype QuotedEnd(const QString& s, qsizetype open, QChar q, bool backslash)
{
    const qsizetype n = s.size();
    for (qsizetype j = open + 1; j < n; ++j) {
        if (backslash && s[j] == QLatin1Char('\\')) {
            ++j;
            continue;
        }
        if (s[j] != q)
            continue;
        if (j + 1 < n && s[j + 1] == q) {
            ++j;
            continue;
        }
        return j;
    }
    return -1;
}

// The tag of a dollar quote that begins at i ("$$" or "$tag$"), or a null string when none does.
QString DollarTag(const QString& s, qsizetype i)
{
    if (i > 0 && IsNamePart(s[i - 1]))
        return QString();  // a '$' inside a name
    qsizetype j = i + 1;
    if (j < s.size() && s[j].isDigit())
        return QString();  // a parameter, $1
    while (j < s.size() && (s[j].isLetterOrNumber() || s[j] == QLatin1Char('_')))
        ++j;
    if (j >= s.size() || s[j] != QLatin1Char('$'))
        return QString();
    return s.mid(i, j + 1 - i);
}

bool IsSingleConditionAs(const QString& s, const Reading& r)
{
    const qsizetype n = s.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = s[i];
        qsizetype end = -2;  // -2: no quote begins here
        if (ch == QLatin1Char('\'')) {
            // E'...' keeps backslash escapes whatever the server's setting.
            const bool escaped = r.postgres && i > 0 && (s[i - 1] == QLatin1Char('E') || s[i - 1] == QLatin1Char('e'))
                && (i < 2 || !IsNamePart(s[i - 2]));
            end = QuotedEnd(s, i, ch, r.backslashInStrings || escaped);
        } else if (ch == QLatin1Char('"') || (r.sqliteNames && ch == QLatin1Char('`'))) {
            end = QuotedEnd(s, i, ch, false);
        } else if (r.sqliteNames && ch == QLatin1Char('[')) {
            end = s.indexOf(QLatin1Char(']'), i + 1);
        } else if (r.postgres && ch == QLatin1Char('$')) {
            const QString tag = DollarTag(s, i);
            if (!tag.isNull()) {
                const qsizetype close = s.indexOf(tag, i + tag.size());
                end = close < 0 ? -1 : close + tag.size() - 1;
            }
        }
        if (end == -1)
            return false;  // an unterminated literal or name
        if (end >= 0) {
            i = end;
            continue;
        }
        if (ch == QLatin1Char(';'))
            return false;
        if (i + 1 < n && ((ch == QLatin1Char('-') && s[i + 1] == QLatin1Char('-'))
                          || (ch == QLatin1Char('/') && s[i + 1] == QLatin1Char('*'))))
            return false;
    }
    return true;
}

}  // namespace

bool IsSingleCondition(const QString& where, const SqlDialect& dialect)
{
    // Every reading the engine may give the text must find one condition. PostgreSQL reads
    // backslashes in plain strings as escapes when standard_conforming_strings is off, and an
    // unknown engine may read the text either way.
    std::vector<Reading> readings;
    switch (dialect.engine) {
    case SqlEngine::SQLite:
        readings.push_back({true, false, false});
        break;
    case SqlEngine::PostgreSQL:
        readings.push_back({false, true, false});
        readings.push_back({false, true, true});
        break;
    case SqlEngine::Other:
        readings.push_back({true, false, false});
        readings.push_back({false, true, false});
        readings.push_back({false, true, true});
        break;
    }
    for (const Reading& r : readings)
        if (!IsSingleConditionAs(where, r))
            return false;
    return true;
}
