#include "SearchSql.h"

#include "SqlDialect.h"

#include "app/DateTimeValue.h"

#include <QRegularExpression>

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

QString DateSql(const CDateTimeValue& d, int hour, int minute, int second)
{
    platform::odbc::Timestamp t;
    t.year = d.year;
    t.month = d.month;
    t.day = d.day;
    t.hour = std::uint16_t(hour);
    t.minute = std::uint16_t(minute);
    t.second = std::uint16_t(second);
    return SqlDateLiteral(t);
}
// The first and the last second a date criterion covers: the whole day for a date alone, else
// the moment given.
QString DayStart(const CDateTimeValue& d, bool dateOnly)
{
    return dateOnly ? DateSql(d, 0, 0, 0) : DateSql(d, d.hour, d.minute, d.second);
}
QString DayEnd(const CDateTimeValue& d, bool dateOnly)
{
    return dateOnly ? DateSql(d, 23, 59, 59) : DateSql(d, d.hour, d.minute, d.second);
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
        switch (s.op) {
        case SearchOperator::Equals:
            if (!aDay)
                return c + QStringLiteral(" = ") + DayStart(a, false);
            return c + QStringLiteral(" >= %1 AND %2 <= %3").arg(DayStart(a, true), c, DayEnd(a, true));
        case SearchOperator::Greater: return c + QStringLiteral(" > ") + DayEnd(a, aDay);
        case SearchOperator::Less: return c + QStringLiteral(" < ") + DayStart(a, aDay);
        case SearchOperator::Between:
            if (!ParseDate(v[1], &b, &bDay))
                return QString();
            return c + QStringLiteral(" >= %1 AND %2 <= %3").arg(DayStart(a, aDay), c, DayEnd(b, bDay));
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

bool IsSingleCondition(const QString& where)
{
    const qsizetype n = where.size();
    for (qsizetype i = 0; i < n; ++i) {
        const QChar ch = where[i];
        if (ch == QLatin1Char('\'') || ch == QLatin1Char('"')) {
            // A literal or a quoted name; a doubled quote stays inside it.
            qsizetype j = i + 1;
            for (; j < n; ++j) {
                if (where[j] != ch)
                    continue;
                if (j + 1 < n && where[j + 1] == ch) {
                    ++j;
                    continue;
                }
                break;
            }
            if (j >= n)
                return false;  // an unterminated literal
            i = j;
            continue;
        }
        if (ch == QLatin1Char(';'))
            return false;
        if (i + 1 < n && ((ch == QLatin1Char('-') && where[i + 1] == QLatin1Char('-'))
                          || (ch == QLatin1Char('/') && where[i + 1] == QLatin1Char('*'))))
            return false;
    }
    return true;
}
