#pragma once

#include "database/SearchSql.h"
#include "database/SearchText.h"

#include <QByteArray>
#include <QByteArrayView>
#include <QString>
#include <QStringList>

#include <memory>
#include <vector>

class CKesSet;
class QFontMetrics;

// The criteria of the Find command, widget-free: each criterion names a column or a long text
// of the collection (or, from a saved search, the keywords), an operator, NOT and a value;
// BuildSql turns them into the three texts the main record set's search runs (Search.h).
//
// A criterion keeps what it names (the column's index, the long text's number) beside the
// label it shows, and its group alone decides how it is written: labels may repeat, and a
// field may be labelled like a long text or like the keywords. Column criteria become SQL
// through AppendSearchCondition, which takes the values only as literals of the column's
// kind; a value it refuses makes BuildSql fail with the criterion's index. Values may not hold
// the characters 1 to 6, which delimit the terms of the long-text and keyword texts.

// What a criterion searches.
inline constexpr int SEARCH_GROUP_COLUMN = 1;
inline constexpr int SEARCH_GROUP_LONG_TEXT = 2;
inline constexpr int SEARCH_GROUP_KEYWORDS = 3;
// Connectors.
inline constexpr int SEARCH_CONNECTOR_NONE = 0;
inline constexpr int SEARCH_CONNECTOR_AND = 1;
inline constexpr int SEARCH_CONNECTOR_OR = 2;
// Operators, in the order of the operator names (SearchOperator of SearchSql.h).
inline constexpr int SEARCH_OPERATOR_COUNT = 8;
inline constexpr int SEARCH_OP_CONTAINS = 0;
inline constexpr int SEARCH_OP_BETWEEN = 6;
inline constexpr int SEARCH_OP_IN = 7;

// How the value box takes a criterion's value (the typed edit control's modes).
enum class SearchValueMode { Any, Number, Date };

class CSearchCriterion {
public:
    int m_nConnector = SEARCH_CONNECTOR_NONE;  // how it joins the criterion before it
    int m_nGroup = SEARCH_GROUP_COLUMN;
    QString m_strField;                        // the label shown
    bool m_bNot = false;
    int m_nOperator = SEARCH_OP_CONTAINS;
    QString m_strValue;                        // as typed
    int m_nField = -1;                         // column: index in the main record set; long text: 1-based number

    // The line of the criteria list: connector, label, tab, operator text, tab, value. With
    // metrics, the label and the operator text are each cut to `width` pixels (a cut label ends
    // in string 30268) and padded with blanks to it.
    void DisplayText(const QFontMetrics* metrics, int width, QString& line) const;
    // Appends the criterion to the text of its group with the connector given; false, the
    // text unchanged, when the value does not fit the column.
    bool AppendSql(const CKesSet& set, SearchConnector connector, QString& text) const;
    // Same field, operator, NOT and value: adding it again would change nothing.
    bool SameAs(const CSearchCriterion& other) const;
};

class CSearchCriteria {
public:
    QString m_strWhere;     // the field WHERE text
    QString m_strLongText;  // the long-text text
    QString m_strKeywords;  // the keyword text
    std::vector<std::unique_ptr<CSearchCriterion>> m_criteria;

    int Count() const { return int(m_criteria.size()); }
    CSearchCriterion* At(int i) const { return i >= 0 && i < Count() ? m_criteria[size_t(i)].get() : nullptr; }
    // Builds the three texts. False when a criterion cannot be written (its index goes to
    // *refused); the texts are then empty.
    bool BuildSql(const CKesSet& set, int* refused = nullptr);
};

// ---- what the collection offers ------------------------------------------------------------
// One entry of the field list.
struct SearchField {
    QString label;
    int group = SEARCH_GROUP_COLUMN;
    int field = -1;  // as CSearchCriterion::m_nField
};
// The columns but TAGS by label (hidden ones only with `withHidden`), then the long texts;
// `onlyGroup` 1 or 2 keeps that kind alone, 0 both.
std::vector<SearchField> SearchFieldList(const CKesSet& set, bool withHidden, int onlyGroup = 0);
// The operators a criterion's field takes, ascending.
std::vector<int> SearchOperatorsFor(const CKesSet& set, int group, int field);
SearchValueMode SearchValueModeFor(const CKesSet& set, int group, int field, int op);
// The column kind AppendSearchCondition compares by.
SearchColumnKind SearchColumnKindOf(int sqlType);
// The items of a value list: separated by blanks and/or commas, an item in double quotes may
// hold both (the quotes are not part of it).
QStringList SplitSearchValues(const QString& value);
// True when the text holds one of the characters 1 to 6.
bool HasSearchMarkers(const QString& value);

// The operator's name in the first (contains, equal to, ...) or the second (contain, ...) list.
QString SearchOperatorName(int op, bool second = false);

// ---- saved searches (".srh") -----------------------------------------------------------------
// Little-endian: a 16-bit count, then per criterion the bytes group, connector, NOT and
// operator, and two counted texts (CountedText.h), the label and the value. The keyword label
// is written "*key*words*", an empty label "*long*text*".
inline constexpr const char* kSavedKeywordLabel = "*key*words*";
inline constexpr const char* kSavedLongTextLabel = "*long*text*";
inline constexpr qint64 kMaxSavedSearchSize = 16 * 1024 * 1024;  // larger files are refused unread

QByteArray WriteSavedSearch(const CSearchCriteria& criteria);

enum class SavedSearchResult { Ok, Damaged, UnknownLabel };
// Reads a saved search for the collection of `set`. Every byte and length is checked, every
// label must name a column (group 1), a long text (group 2) or the keywords (group 3) of it,
// and every operator must be one its field takes; on any failure `out` is left empty.
// *label names the unknown label.
SavedSearchResult ReadSavedSearch(QByteArrayView bytes, const CKesSet& set,
                                  std::vector<std::unique_ptr<CSearchCriterion>>* out, QString* label = nullptr);

// The strings of the criteria search.
inline constexpr unsigned IDS_SEARCH_FIRST_BUTTON = 37;     // 1044 while the list is empty
inline constexpr unsigned IDS_SEARCH_OPERATORS = 38;        // 38..45
inline constexpr unsigned IDS_SEARCH_OPERATORS_NOT = 46;    // 46..53
inline constexpr unsigned IDS_SEARCH_AND = 30266;
inline constexpr unsigned IDS_SEARCH_OR = 30267;
inline constexpr unsigned IDS_SEARCH_CUT = 30268;
inline constexpr unsigned IDS_SEARCH_DOES_NOT = 30269;
inline constexpr unsigned IDS_SEARCH_IS_NOT = 30270;
inline constexpr unsigned IDS_SEARCH_IS = 30271;
inline constexpr unsigned IDS_SEARCH_FILTER = 30272;
inline constexpr unsigned IDS_SEARCH_FILE_NAME = 30273;
inline constexpr unsigned IDS_SEARCH_NOT_SAVED = 30274;
inline constexpr unsigned IDS_SEARCH_ASK_SAVE = 30275;
inline constexpr unsigned IDS_SEARCH_ASK_SAVE_CAPTION = 30276;
inline constexpr unsigned IDS_SEARCH_UNKNOWN_FIELD = 30277;
inline constexpr unsigned IDS_SEARCH_NOT_LOADED = 30278;
inline constexpr unsigned IDS_SEARCH_KEYWORD_LABEL = 30376;
inline constexpr unsigned IDS_SEARCH_AND_BUTTON = 30377;
inline constexpr unsigned IDS_SEARCH_VALUE_NOT_VALID = 30443;
