/*
 * Turns search criteria into search texts, list lines and saved bytes, and reads saved bytes back
 * into criteria. BuildSql walks the list once per group and hands the criteria to AppendSql, which
 * adds one term to the WHERE, long-text or keyword text. SearchOperatorsFor decides which
 * operators a field takes; AppendSql and ReadSavedSearch both test against it, so a change there
 * alters which saved searches load as well as which criteria can be written. A saved search holds
 * labels instead of field numbers, so reading one looks the fields up again in the collection at
 * hand.
 */
#include "SearchCriteria.h"

#include "CountedText.h"

#include "database/CollectionDatabase.h"
#include "database/KesSet.h"

#include "platform/framework/ResourceManager.h"

#include <QFontMetrics>

#include <algorithm>

namespace {

QString String(unsigned id)
{
    return platform::framework::ResourceManager::Instance().String(id);
}

// Compares the column's name, not its label, so a column merely labelled TAGS stays in the field
// list.
bool IsTagsColumn(const CColumnInfo& c)
{
    return c.m_strName.compare(QLatin1String("TAGS"), Qt::CaseInsensitive) == 0;
}

// The text cut to `width` pixels (a cut one ends in the cut mark) and padded with blanks to it.
QString Fit(const QString& text, const QFontMetrics& m, int width, bool markCut)
{
    QString out = text;
    if (m.horizontalAdvance(out) > width) {
        const QString mark = markCut ? String(IDS_SEARCH_CUT) : QString();
        // The mark's width counts while characters are dropped, so that the text and its mark fit
        // together. When even the mark is too wide, the mark alone is left.
        while (!out.isEmpty() && m.horizontalAdvance(out + mark) > width)
            out.chop(1);
        out += mark;
    }
    // Stops when one more blank would pass the width: a 30-pixel text fitted to 44 pixels with
    // 4-pixel blanks gets three of them and ends at 42.
    while (m.horizontalAdvance(out + QLatin1Char(' ')) <= width)
        out += QLatin1Char(' ');
    return out;
}

SearchConnector ConnectorOf(int connector)
{
    switch (connector) {
    case SEARCH_CONNECTOR_AND: return SearchConnector::And;
    case SEARCH_CONNECTOR_OR: return SearchConnector::Or;
    default: return SearchConnector::None;
    }
}

}  // namespace

// ---- one criterion ---------------------------------------------------------------------------

QString SearchOperatorName(int op, bool second)
{
    if (op < 0 || op >= SEARCH_OPERATOR_COUNT)
        return QString();
    // The names must lie at consecutive string ids in operator order: operator 6 gives 38 + 6 =
    // 44, and operator 2 of the second list gives 46 + 2 = 48.
    return String((second ? IDS_SEARCH_OPERATORS_NOT : IDS_SEARCH_OPERATORS) + unsigned(op));
}

void CSearchCriterion::DisplayText(const QFontMetrics* metrics, int width, QString& line) const
{
    QString connector;
    switch (m_nConnector) {
    case SEARCH_CONNECTOR_AND: connector = String(IDS_SEARCH_AND); break;
    case SEARCH_CONNECTOR_OR: connector = String(IDS_SEARCH_OR); break;
    default: connector = QStringLiteral("\t"); break;
    }
    QString op;
    // Operators 0 to 2 stand alone, or with NOT follow the "does not" string in the second list's
    // form. From 3 up the first list's name is used either way, behind the "is" or "is not"
    // string.
    if (m_nOperator < 3)
        op = m_bNot ? String(IDS_SEARCH_DOES_NOT) + SearchOperatorName(m_nOperator, true) : SearchOperatorName(m_nOperator);
    else
        op = String(m_bNot ? IDS_SEARCH_IS_NOT : IDS_SEARCH_IS) + SearchOperatorName(m_nOperator);
    QString label = m_strField;
    if (metrics) {
        label = Fit(label, *metrics, width, true);
        op = Fit(op, *metrics, width, false);
    }
    line = connector + label + QLatin1Char('\t') + op + QLatin1Char('\t') + m_strValue;
}

bool CSearchCriterion::AppendSql(const CKesSet& set, SearchConnector connector, QString& text) const
{
    // Tested before anything is appended, so a refusal leaves the text as it was. The marker test
    // covers column values too, though their text has no such delimiters.
    if (HasSearchMarkers(m_strValue) || m_strValue.isEmpty())
        return false;
    // An m_nField that names no column gives an empty operator list and is refused here. For long
    // texts and keywords the list holds operator 0 alone.
    const std::vector<int> ops = SearchOperatorsFor(set, m_nGroup, m_nField);
    if (std::find(ops.begin(), ops.end(), m_nOperator) == ops.end())
        return false;
    switch (m_nGroup) {
    case SEARCH_GROUP_LONG_TEXT:
        text += LongTextTermText(m_nField, connector, m_bNot, m_strValue);
        return true;
    case SEARCH_GROUP_KEYWORDS:
        text += KeywordTermText(connector, m_bNot, m_strValue);
        return true;
    case SEARCH_GROUP_COLUMN: break;
    default: return false;
    }
    const CColumnInfo* column = set.Column(m_nField);
    if (!column || !set.m_pDatabase)
        return false;
    SearchCondition condition;
    condition.column = column->m_strSqlName.isEmpty() ? column->m_strName : column->m_strSqlName;
    condition.kind = SearchColumnKindOf(column->m_nSqlType);
    // The cast relies on SearchOperator numbering its values in the same order as the SEARCH_OP
    // constants.
    condition.op = SearchOperator(m_nOperator);
    condition.negated = m_bNot;
    // BETWEEN and IN take several values, so "10, 20" becomes two items. The other operators get
    // the typed text whole, with its blanks and commas.
    condition.values = m_nOperator == SEARCH_OP_BETWEEN || m_nOperator == SEARCH_OP_IN ? SplitSearchValues(m_strValue)
                                                                                       : QStringList{m_strValue};
    return AppendSearchCondition(text, set.m_pDatabase->Dialect(), connector, condition);
}

// Leaves out the connector and the label: equal labels may belong to different fields, and a
// criterion that differs just in AND or OR counts as the same.
bool CSearchCriterion::SameAs(const CSearchCriterion& other) const
{
    return m_nOperator == other.m_nOperator && m_bNot == other.m_bNot && m_strValue == other.m_strValue
        && m_nGroup == other.m_nGroup && m_nField == other.m_nField;
}

// ---- the search --------------------------------------------------------------------------------

bool CSearchCriteria::BuildSql(const CKesSet& set, int* refused)
{
    // AppendSql adds to the texts, so without this a second build would repeat the terms of the
    // first.
    m_strWhere.clear();
    m_strLongText.clear();
    m_strKeywords.clear();
    if (m_criteria.empty())
        return true;
    // A search that begins with a long-text or keyword criterion narrows the records shown.
    if (m_criteria.front()->m_nGroup != SEARCH_GROUP_COLUMN)
        m_criteria.front()->m_nConnector = SEARCH_CONNECTOR_AND;
    QString* texts[] = {&m_strWhere, &m_strLongText, &m_strKeywords};
    // Group numbers 1 to 3 select texts 0 to 2. With column A, then long text B joined by OR, then
    // column C joined by AND, the first pass writes A and C (C with And) to the WHERE text, and
    // the second writes B with Or to the long-text text.
    for (int group = SEARCH_GROUP_COLUMN; group <= SEARCH_GROUP_KEYWORDS; ++group) {
        QString& text = *texts[group - 1];
        bool first = true;
        for (int i = 0; i < Count(); ++i) {
            const CSearchCriterion& c = *m_criteria[size_t(i)];
            if (c.m_nGroup != group)
                continue;
            SearchConnector connector = ConnectorOf(c.m_nConnector);
            // The first column criterion opens the WHERE text wherever it stands in the list, so
            // it goes in without a connector.
            if (group == SEARCH_GROUP_COLUMN && first)
                connector = SearchConnector::None;
            else if (connector == SearchConnector::None && i > 0)
                connector = SearchConnector::And;  // only the first criterion stands alone
            // One refusal also drops the terms already written for other groups, so no partial
            // search is left. The index reported is the position in the whole list, not within the
            // group.
            if (!c.AppendSql(set, connector, text)) {
                m_strWhere.clear();
                m_strLongText.clear();
                m_strKeywords.clear();
                if (refused)
                    *refused = i;
                return false;
            }
            first = false;
        }
    }
    return true;
}

// ---- what the collection offers ------------------------------------------------------------

SearchColumnKind SearchColumnKindOf(int sqlType)
{
    switch (sqlType) {
    case CKesSet::TYPE_NUMERIC: case CKesSet::TYPE_DECIMAL: case CKesSet::TYPE_INTEGER: case CKesSet::TYPE_SMALLINT:
    case CKesSet::TYPE_DOUBLE:
        return SearchColumnKind::Number;
    case CKesSet::TYPE_DATE: case CKesSet::TYPE_TIME: case CKesSet::TYPE_TIMESTAMP:
        return SearchColumnKind::Date;
    case CKesSet::TYPE_BIT:
        return SearchColumnKind::Flag;
    default:
        return SearchColumnKind::Text;
    }
}

std::vector<SearchField> SearchFieldList(const CKesSet& set, bool withHidden, int onlyGroup)
{
    std::vector<SearchField> fields;
    if (onlyGroup != SEARCH_GROUP_LONG_TEXT)
        for (int i = 0; i < set.GetColumnCount(); ++i) {
            const CColumnInfo& c = *set.Column(i);
            if (!IsTagsColumn(c) && (withHidden || !c.m_bHidden))
                fields.push_back({c.m_strLabel.isEmpty() ? c.m_strName : c.m_strLabel, SEARCH_GROUP_COLUMN, i});
        }
    // Long texts are numbered from 1, so the label at index 0 becomes field 1, while columns keep
    // their index from 0.
    if (onlyGroup != SEARCH_GROUP_COLUMN)
        for (qsizetype i = 0; i < set.m_strLongTextLabels.size(); ++i)
            fields.push_back({set.m_strLongTextLabels[i], SEARCH_GROUP_LONG_TEXT, int(i) + 1});
    return fields;
}

// The order matters to the dialog: FillOperators falls back to the first entry when a criterion's
// operator is not in the list.
std::vector<int> SearchOperatorsFor(const CKesSet& set, int group, int field)
{
    if (group != SEARCH_GROUP_COLUMN)
        return {SEARCH_OP_CONTAINS};
    const CColumnInfo* c = set.Column(field);
    if (!c)
        return {};
    switch (c->m_nSqlType) {
    case CKesSet::TYPE_CHAR: case CKesSet::TYPE_NUMERIC: case CKesSet::TYPE_DECIMAL: case CKesSet::TYPE_VARCHAR:
    case CKesSet::TYPE_LONGVARCHAR:
        return {0, 1, 2, 3, 4, 5, 6, 7};
    case CKesSet::TYPE_DATE: case CKesSet::TYPE_TIME: case CKesSet::TYPE_TIMESTAMP:
        return {3, 4, 5, 6};
    default:
        return {3, 4, 5, 6, 7};
    }
}

SearchValueMode SearchValueModeFor(const CKesSet& set, int group, int field, int op)
{
    const CColumnInfo* c = group == SEARCH_GROUP_COLUMN ? set.Column(field) : nullptr;
    // The value of BETWEEN or IN is a list with separators and perhaps quotes, so the edit control
    // is not held to a single number or date.
    if (!c || op == SEARCH_OP_BETWEEN || op == SEARCH_OP_IN)
        return SearchValueMode::Any;
    switch (c->m_nSqlType) {
    case CKesSet::TYPE_DATE: case CKesSet::TYPE_TIME: case CKesSet::TYPE_TIMESTAMP:
        return SearchValueMode::Date;
    case CKesSet::TYPE_NUMERIC: case CKesSet::TYPE_DECIMAL: case CKesSet::TYPE_INTEGER: case CKesSet::TYPE_SMALLINT:
        return SearchValueMode::Number;
    default:
        return SearchValueMode::Any;
    }
}

// For example, a, "b, c" d gives the three items a / b, c / d. A run of separators yields no empty
// item, but a pair of quotes with nothing between them does.
QStringList SplitSearchValues(const QString& value)
{
    QStringList items;
    const qsizetype n = value.size();
    auto separator = [](QChar c) { return c == QLatin1Char(' ') || c == QLatin1Char(',') || c == QLatin1Char('\t'); };
    qsizetype i = 0;
    while (i < n) {
        if (separator(value[i])) {
            ++i;
            continue;
        }
        if (value[i] == QLatin1Char('"')) {
            const qsizetype close = value.indexOf(QLatin1Char('"'), i + 1);
            // A missing closing quote makes the item run to the end of the text; i then becomes n
            // + 1, which ends the loop.
            const qsizetype end = close < 0 ? n : close;
            items << value.mid(i + 1, end - i - 1);
            i = end + 1;
            continue;
        }
        // A quote inside an unquoted item is an ordinary character, so a"b c" splits into a"b and
        // c".
        qsizetype j = i;
        while (j < n && !separator(value[j]))
            ++j;
        items << value.mid(i, j - i);
        i = j;
    }
    return items;
}

bool HasSearchMarkers(const QString& value)
{
    return std::any_of(value.begin(), value.end(), [](QChar c) { return c.unicode() >= 1 && c.unicode() <= 6; });
}

// ---- saved searches ----------------------------------------------------------------------------

QByteArray WriteSavedSearch(const CSearchCriteria& criteria)
{
    CountedTextWriter w;
    w.U16(std::uint16_t(criteria.Count() & 0xFFFF));
    for (const auto& c : criteria.m_criteria) {
        // These bytes must keep the order in which ReadSavedSearch takes them. The field's number
        // is not written, since it belongs to one collection's layout.
        w.U8(std::uint8_t(c->m_nGroup));
        w.U8(std::uint8_t(c->m_nConnector));
        w.U8(c->m_bNot ? 1 : 0);
        w.U8(std::uint8_t(c->m_nOperator));
        // The fixed mark keeps the file independent of the keyword label string in use.
        if (c->m_nGroup == SEARCH_GROUP_KEYWORDS)
            w.Text(QString::fromLatin1(kSavedKeywordLabel));
        else if (c->m_strField.isEmpty())
            w.Text(QString::fromLatin1(kSavedLongTextLabel));
        else
            w.Text(c->m_strField);
        w.Text(c->m_strValue);
    }
    return w.Bytes();
}

// Criteria collect in a local list that moves to `out` in one step at the end, so a failure
// halfway hands over nothing. `label` is set just for UnknownLabel.
SavedSearchResult ReadSavedSearch(QByteArrayView bytes, const CKesSet& set,
                                  std::vector<std::unique_ptr<CSearchCriterion>>* out, QString* label)
{
    out->clear();
    if (bytes.size() > kMaxSavedSearchSize)
        return SavedSearchResult::Damaged;
    CountedTextReader r(bytes);
    const int n = r.U16();
    std::vector<std::unique_ptr<CSearchCriterion>> read;
    // The count comes from the file and may promise more than the bytes hold; the loop ends when
    // the reader fails, and the test after it reports Damaged.
    for (int i = 0; i < n && r.Ok(); ++i) {
        auto c = std::make_unique<CSearchCriterion>();
        // Declarators are evaluated from left to right, so their order here is the byte order of
        // the file.
        const int group = r.U8(), connector = r.U8(), negated = r.U8(), op = r.U8();
        const QString stored = r.Text();
        c->m_strValue = r.Text();
        if (!r.Ok())
            break;
        if (group < SEARCH_GROUP_COLUMN || group > SEARCH_GROUP_KEYWORDS || connector > SEARCH_CONNECTOR_OR || negated > 1
            || op >= SEARCH_OPERATOR_COUNT || HasSearchMarkers(c->m_strValue))
            return SavedSearchResult::Damaged;
        c->m_nGroup = group;
        c->m_nConnector = connector;
        c->m_bNot = negated != 0;
        c->m_nOperator = op;
        bool known = false;
        const QString keywordLabel = String(IDS_SEARCH_KEYWORD_LABEL);
        if (group == SEARCH_GROUP_KEYWORDS) {
            // Both the fixed mark and the current label string are accepted. The emptiness test
            // keeps an empty stored label from matching an empty label string.
            known = stored == QLatin1String(kSavedKeywordLabel) || (!keywordLabel.isEmpty() && stored == keywordLabel);
            c->m_strField = keywordLabel;
        } else if (stored == QLatin1String(kSavedKeywordLabel)) {
            known = false;  // the keywords' mark on a field or long-text criterion
        } else if (group == SEARCH_GROUP_LONG_TEXT) {
            c->m_strField = stored == QLatin1String(kSavedLongTextLabel) ? QString() : stored;
            // With the long texts "Abstract" and "Notes", a stored "Notes" is found at 1 and
            // becomes field 2. The long-text mark reads as an empty label, which falls back to
            // number 1 when no long text has an empty label.
            const qsizetype at = set.m_strLongTextLabels.indexOf(c->m_strField);
            known = at >= 0 || c->m_strField.isEmpty();
            c->m_nField = at >= 0 ? int(at) + 1 : 1;
        } else if (group == SEARCH_GROUP_COLUMN) {
            c->m_strField = stored;
            // Hidden columns are searched as well, so a search on one loads even when the dialog
            // does not offer it. Where labels repeat, the first column wins.
            for (const SearchField& f : SearchFieldList(set, true, SEARCH_GROUP_COLUMN))
                if (f.label == stored) {
                    c->m_nField = f.field;
                    known = true;
                    break;
                }
        }
        if (!known) {
            if (label)
                *label = stored;
            return SavedSearchResult::UnknownLabel;
        }
        // This needs the field found above, because the operators allowed depend on the column's
        // type.
        const std::vector<int> ops = SearchOperatorsFor(set, c->m_nGroup, c->m_nField);
        if (std::find(ops.begin(), ops.end(), op) == ops.end())
            return SavedSearchResult::Damaged;
        read.push_back(std::move(c));
    }
    if (!r.Ok())
        return SavedSearchResult::Damaged;
    *out = std::move(read);
    return SavedSearchResult::Ok;
}
