/*
 * Writes search terms as text framed by control characters and reads them back. LongTextTermText
 * puts a marker on both sides of what KeywordTermText builds. The two parse functions undo this
 * one term per call: both let TakeConnector strip the front, then cut the term off the caller's
 * text, so a caller can loop until they return false.
 */
#include "SearchText.h"

#include <algorithm>

namespace {

const QString kAnd = QStringLiteral(" AND ");
const QString kOr = QStringLiteral(" OR ");
const QString kNot = QStringLiteral("NOT ");

QString ConnectorText(SearchConnector connector)
{
    switch (connector) {
    case SearchConnector::And: return kAnd;
    case SearchConnector::Or: return kOr;
    case SearchConnector::None: break;
    }
    return QString();
}

// The connector and "NOT " at the front of the text, taken off.
void TakeConnector(QString& text, qsizetype from, bool& andConnector, bool& negated)
{
    andConnector = false;
    if (text.mid(from).startsWith(kAnd)) {
        text.remove(from, kAnd.size());
        andConnector = true;
    } else if (text.mid(from).startsWith(kOr)) {
        text.remove(from, kOr.size());
    }
    // NOT is looked for only once the connector is gone, because the writer puts it second.
    negated = text.mid(from).startsWith(kNot);
    if (negated)
        text.remove(from, kNot.size());
}

}  // namespace

QString KeywordTermText(SearchConnector connector, bool negated, const QString& keyword)
{
    return ConnectorText(connector) + (negated ? kNot : QString()) + QChar(kTermOpen) + keyword + QChar(kTermClose);
}

QString LongTextTermText(int longText, SearchConnector connector, bool negated, const QString& words)
{
    const QChar m(char16_t(kLongTextMarker + (longText >= 1 && longText <= kLongTextMarkers ? longText - 1 : 0)));
    return m + KeywordTermText(connector, negated, words) + m;
}

bool ParseKeywordTerm(QString& text, bool& negated, bool& andConnector, QString& keyword)
{
    negated = andConnector = false;
    keyword.clear();
    if (text.isEmpty())
        return false;
    TakeConnector(text, 0, andConnector, negated);
    const QString close = QString(QChar(kTermClose)) + QLatin1Char(' ');
    const qsizetype at = text.indexOf(close);
    const qsizetype end = at >= 0 ? at + 1 : text.size();
    // For 1, "cat", 2 and a blank, the close is found at 4, so end is 5 and the three characters
    // from position 1 are the keyword. The blank stays in the text because it begins the next
    // connector.
    keyword = text.mid(1, std::max<qsizetype>(end - 2, 0));
    text = end < text.size() ? text.mid(end) : QString();
    return true;
}

bool ParseLongTextTerm(QString& text, bool& negated, bool& andConnector, QString& term)
{
    negated = andConnector = false;
    term.clear();
    if (text.isEmpty())
        return false;
    const QChar m = text[0];
    text.remove(0, 1);
    TakeConnector(text, 0, andConnector, negated);
    const QString close = QString(QChar(kTermClose)) + m;
    const qsizetype at = text.indexOf(close);
    const qsizetype end = at >= 0 ? at + 1 : text.size();
    term = m + text.mid(1, std::max<qsizetype>(end - 2, 0));
    // One character more than the term is skipped, because the closing marker belongs to it.
    text = end + 1 < text.size() ? text.mid(end + 1) : QString();
    return true;
}
