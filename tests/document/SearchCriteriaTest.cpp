// The criteria search without its dialog: the texts built from criteria run through the main
// record set's search on both engines, the criteria the search refuses, and saved searches.

#include "SearchTestSupport.h"

#include "database/Search.h"
#include "document/SearchCriteria.h"

#include <QByteArray>
#include <QFont>
#include <QFontMetrics>

#include <memory>

using namespace kes::test;

namespace {

// Makes one criterion as the dialog would hand it over. Connector 0 is that of a first line, 1 is
// AND and 2 is OR. The label matters only where a line is displayed or saved, so most callers
// leave it empty.
std::unique_ptr<CSearchCriterion> Criterion(int connector, int group, int field, bool negated, int op, const char* value,
                                            const char* label = "")
{
    auto c = std::make_unique<CSearchCriterion>();
    c->m_nConnector = connector;
    c->m_nGroup = group;
    c->m_nField = field;
    c->m_bNot = negated;
    c->m_nOperator = op;
    c->m_strValue = QString::fromUtf8(value);
    c->m_strField = QString::fromUtf8(label);
    return c;
}

// QByteArray::fromHex() skips characters that are not hex digits, so a mistyped digit shortens the
// data without an error. The callers split the literal at field borders, and the compiler joins
// the pieces.
QByteArray Hex(const char* hex)
{
    return QByteArray::fromHex(hex);
}

}  // namespace

// Runs criteria against the collection of SearchDocumentTest. BuildSql() turns a list of criteria
// into three separate texts, for columns, long texts and keywords, and the tests check both these
// texts and the records they find.
class SearchCriteriaTest : public SearchDocumentTest {
protected:
    // Drops the previous search first, so that one case cannot narrow the next. The result is the
    // visible list in its own order, which the expected identifiers have to match.
    std::vector<std::int32_t> Run(CSearchCriteria& criteria)
    {
        CKesSet& set = m_c->m_mainSet;
        set.ClearSearch();
        EXPECT_TRUE(criteria.BuildSql(set));
        Search(set, criteria.m_strWhere, criteria.m_strLongText, criteria.m_strKeywords);
        return set.m_visibleList.Values();
    }
};

// Runs each example from criteria to found records. The operator codes can be read from the
// expected texts: 0 contains, 3 equals, 4 greater than, 6 between and 7 in a list.
TEST_P(SearchCriteriaTest, TheExamplesFindTheirRecords)
{
    using Ids = std::vector<std::int32_t>;
    struct Case {
        const char* name;
        // A function instead of a ready list: a vector of unique_ptr cannot be filled from an
        // initializer list, which copies. The lambdas capture nothing, as a function pointer
        // requires, and so receive the column numbers as arguments.
        std::vector<std::unique_ptr<CSearchCriterion>> (*make)(int title, int width, int shot);
        Ids found;
        const char* where;  // the WHERE text on SQLite, when it is shown
    };
    const Case cases[] = {
        {"contains and greater",
         [](int t, int w, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, t, false, 0, "sun"));
             v.push_back(Criterion(1, SEARCH_GROUP_COLUMN, w, false, 4, "100"));
             return v;
         },
         {1}, "(Field1 LIKE '%sun%') AND (NumField9 > 100)"},
        {"not equals with a quote",
         [](int t, int, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             // The quote in the value is doubled for SQL, and NOT stands before the whole
             // parenthesised comparison.
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, t, true, 3, "O'Hara"));
             return v;
         },
         {1, 2, 4, 5, 6}, "NOT (Field1 = 'O''Hara')"},
        {"a date equals its whole day",
         [](int, int, int d) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             // Equality on a date becomes a range from midnight up to, but not including, the next
             // midnight, so a record is found whatever its time of day.
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, d, false, 3, "12/29/1998"));
             return v;
         },
         {1, 2}, "(datetime(DateField11) >= {ts '1998-12-29 00:00:00'} AND datetime(DateField11) < {ts '1998-12-30 00:00:00'})"},
        {"in with a quoted item",
         [](int t, int, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             // Items are separated by commas, and the quotation marks keep the blank inside "b c"
             // from splitting it.
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, t, false, 7, "rain, \"b c\",sun"));
             return v;
         },
         {1, 4, 6}, "(Field1 IN('rain','b c','sun'))"},
        {"between numbers",
         [](int, int w, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             // One value string holds both limits; a blank is enough to separate them.
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, w, false, 6, "1 10"));
             return v;
         },
         {4, 5, 6}, "(NumField9 BETWEEN 1 AND 10)"},
        {"a percent sign matches itself",
         [](int t, int, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             // The percent sign of the value gets the escape character in front, while the outer
             // two remain wildcards: 0% becomes %0!%%.
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, t, false, 0, "0%"));
             return v;
         },
         {5}, "(Field1 LIKE '%0!%%' ESCAPE '!')"},
        {"long text 1 in any case",
         [](int, int, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             v.push_back(Criterion(0, SEARCH_GROUP_LONG_TEXT, 1, false, 0, "cat"));
             return v;
         },
         {1, 2}, ""},
        {"long text and NOT",
         [](int, int, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             v.push_back(Criterion(0, SEARCH_GROUP_LONG_TEXT, 1, false, 0, "cat"));
             // Records 1 and 2 contain cat; the negated second criterion takes out record 1.
             v.push_back(Criterion(1, SEARCH_GROUP_LONG_TEXT, 1, true, 0, "dog"));
             return v;
         },
         {2}, ""},
        {"a keyword from a saved search",
         [](int t, int, int) {
             std::vector<std::unique_ptr<CSearchCriterion>> v;
             v.push_back(Criterion(0, SEARCH_GROUP_COLUMN, t, false, 0, "s"));
             // Keywords have no field number, hence -1. This criterion goes into the keyword text,
             // so the expected WHERE text shows the column criterion alone.
             v.push_back(Criterion(1, SEARCH_GROUP_KEYWORDS, -1, false, 0, "dog"));
             return v;
         },
         {1}, "(Field1 LIKE '%s%')"},
    };
    for (const Case& c : cases) {
        CSearchCriteria criteria;
        criteria.m_criteria = c.make(m_title, m_width, m_shot);
        EXPECT_EQ(Run(criteria), c.found) << c.name;
        // The exact text is compared on SQLite only. On the other engine the LIKE cases are
        // checked for ILIKE, and the rest are judged by the records found.
        if (SQLite() && *c.where)
            EXPECT_EQ(criteria.m_strWhere, QString::fromUtf8(c.where)) << c.name;
        else if (*c.where && QByteArray(c.where).contains("LIKE"))
            EXPECT_TRUE(criteria.m_strWhere.contains(QStringLiteral(" ILIKE "))) << c.name;
    }
}

// Long texts and keywords are not written as SQL but as terms between control characters: \x01 and
// \x02 enclose a term, and \x03 encloses the terms of a long text.
TEST_P(SearchCriteriaTest, TextsOfTheOtherKinds)
{
    CSearchCriteria criteria;
    criteria.m_criteria.push_back(Criterion(0, SEARCH_GROUP_LONG_TEXT, 1, false, 0, "sea"));
    ASSERT_TRUE(criteria.BuildSql(m_c->m_mainSet));
    // The first criterion is no column criterion, so it narrows: " AND ".
    EXPECT_EQ(criteria.m_strLongText, QString::fromLatin1("\x03 AND \x01sea\x02\x03"));
    // BuildSql() changes the criterion itself: its connector was 0 before the call.
    EXPECT_EQ(criteria.m_criteria[0]->m_nConnector, SEARCH_CONNECTOR_AND);
    EXPECT_TRUE(criteria.m_strWhere.isEmpty());
    criteria.m_criteria.push_back(Criterion(2, SEARCH_GROUP_KEYWORDS, -1, true, 0, "cat"));
    ASSERT_TRUE(criteria.BuildSql(m_c->m_mainSet));
    // The literal is split after \x01 because a hex escape takes every hex digit that follows, and
    // the c and a of cat are such digits.
    EXPECT_EQ(criteria.m_strKeywords, QString::fromLatin1(" OR NOT \x01""cat\x02"));
}

// BuildSql() must refuse values that do not fit the type of the field, operators that the field
// does not offer, and text containing the control characters that delimit terms. Otherwise a value
// such as "1) OR (1=1" would become part of the SQL.
TEST_P(SearchCriteriaTest, ValuesTheFieldDoesNotTakeAreRefused)
{
    struct Case {
        int group;
        int field;  // 0 title, 1 width, 2 shot, else the long text's number
        int op;
        const char* value;
    };
    const Case cases[] = {
        {SEARCH_GROUP_COLUMN, 1, 3, "ten"},          // no number
        {SEARCH_GROUP_COLUMN, 1, 4, "1) OR (1=1"},   // no number either
        {SEARCH_GROUP_COLUMN, 1, 6, "5"},            // between with one item
        {SEARCH_GROUP_COLUMN, 2, 3, "29/12/1998"},   // not a date of the TimeFormat (m/d/y)
        {SEARCH_GROUP_COLUMN, 2, 0, "1998"},         // contains is not offered for dates
        {SEARCH_GROUP_COLUMN, 0, 0, "a\x02 b"},      // a term delimiter
        {SEARCH_GROUP_LONG_TEXT, 1, 0, "x\x03y"},
        {SEARCH_GROUP_LONG_TEXT, 1, 3, "sea"},       // long texts take contains only
    };
    // The order must match the numbers used in Case::field, since these index the array.
    const int fields[] = {m_title, m_width, m_shot};
    for (const Case& c : cases) {
        CSearchCriteria criteria;
        // A valid criterion goes first, so that the reported index 1 shows which one was refused
        // and not just that something failed.
        criteria.m_criteria.push_back(Criterion(0, SEARCH_GROUP_COLUMN, m_title, false, 0, "sun"));
        criteria.m_criteria.push_back(
            Criterion(1, c.group, c.group == SEARCH_GROUP_COLUMN ? fields[c.field] : c.field, false, c.op, c.value));
        int refused = -1;
        EXPECT_FALSE(criteria.BuildSql(m_c->m_mainSet, &refused)) << c.value;
        EXPECT_EQ(refused, 1) << c.value;
        // The valid first criterion must leave nothing behind either: a refusal clears the texts
        // instead of returning half a search.
        EXPECT_TRUE(criteria.m_strWhere.isEmpty() && criteria.m_strLongText.isEmpty()) << c.value;
    }
}

// Checks which fields, operators and kinds of value are offered for a set.
TEST_P(SearchCriteriaTest, FieldListAndOperators)
{
    CKesSet& set = m_c->m_mainSet;
    // Hiding the column removes it from the plain list; the argument true brings hidden columns
    // back.
    set.Column(m_width)->m_bHidden = true;
    const auto labels = [](const std::vector<SearchField>& fields) {
        QStringList l;
        for (const SearchField& f : fields)
            l << f.label;
        return l;
    };
    const QStringList all = labels(SearchFieldList(set, false));
    EXPECT_FALSE(all.contains(QStringLiteral("TAGS")));
    EXPECT_FALSE(all.contains(QStringLiteral("Width")));
    EXPECT_TRUE(labels(SearchFieldList(set, true)).contains(QStringLiteral("Width")));
    // Long texts come after the columns, so the last entry is the last long-text label.
    EXPECT_EQ(all.last(), set.m_strLongTextLabels.last());
    EXPECT_EQ(labels(SearchFieldList(set, false, SEARCH_GROUP_LONG_TEXT)), set.m_strLongTextLabels);

    EXPECT_EQ(SearchOperatorsFor(set, SEARCH_GROUP_COLUMN, m_title), (std::vector<int>{0, 1, 2, 3, 4, 5, 6, 7}));
    // Dates lack the text operators 0 to 2 and the list operator 7; numbers lack only 0 to 2.
    EXPECT_EQ(SearchOperatorsFor(set, SEARCH_GROUP_COLUMN, m_shot), (std::vector<int>{3, 4, 5, 6}));
    EXPECT_EQ(SearchOperatorsFor(set, SEARCH_GROUP_COLUMN, m_width), (std::vector<int>{3, 4, 5, 6, 7}));
    EXPECT_EQ(SearchOperatorsFor(set, SEARCH_GROUP_LONG_TEXT, 1), (std::vector<int>{0}));
    EXPECT_EQ(SearchValueModeFor(set, SEARCH_GROUP_COLUMN, m_shot, 3), SearchValueMode::Date);
    // Between takes two values in one string, so the entry cannot be limited to a single date.
    EXPECT_EQ(SearchValueModeFor(set, SEARCH_GROUP_COLUMN, m_shot, 6), SearchValueMode::Any);
    EXPECT_EQ(SearchValueModeFor(set, SEARCH_GROUP_COLUMN, m_width, 4), SearchValueMode::Number);
}

// ---- saved searches ------------------------------------------------------------------------

TEST_P(SearchCriteriaTest, SavedSearchesLoadAndSaveByteForByte)
{
    const CKesSet& set = m_c->m_mainSet;
    // A count comes first. Each criterion then has four bytes for group, connector, NOT and
    // operator, followed by its label and its value, each with its length in front.
    const QByteArray example = Hex("0200" "01000000" "055469746c65" "0373756e" "01010004" "055769647468" "03313030");
    std::vector<std::unique_ptr<CSearchCriterion>> read;
    ASSERT_EQ(ReadSavedSearch(example, set, &read), SavedSearchResult::Ok);
    ASSERT_EQ(read.size(), 2u);
    EXPECT_EQ(read[0]->m_nField, m_title);
    EXPECT_EQ(read[1]->m_nField, m_width);
    EXPECT_EQ(read[1]->m_nConnector, SEARCH_CONNECTOR_AND);
    EXPECT_EQ(read[1]->m_nOperator, 4);
    CSearchCriteria criteria;
    criteria.m_criteria = std::move(read);
    // Writing what was read must give the same bytes, so a loaded search can be saved again
    // unchanged.
    EXPECT_EQ(WriteSavedSearch(criteria), example);

    // The keyword and empty long-text labels, a Windows-1252 byte and a long value.
    QByteArray other = Hex("0300");
    // The explicit size 12 is the length byte plus eleven characters. The second literal is split
    // because the d would otherwise be read as part of the escape \x03.
    other += Hex("03020100") + QByteArray("\x0b*key*words*", 12) + QByteArray("\x03" "d\xe9j", 4);
    // A value of 300 characters exceeds what a single length byte can express, so it uses the
    // longer form of the length.
    other += Hex("02010000") + QByteArray("\x0b*long*text*", 12) + Hex("ff2c01") + QByteArray(300, 'x');
    other += Hex("01010000") + QByteArray("\x05Title", 6) + Hex("00");
    ASSERT_EQ(ReadSavedSearch(other, set, &read), SavedSearchResult::Ok);
    ASSERT_EQ(read.size(), 3u);
    // The marker label is read as Keywords, yet the comparison below shows that the marker is what
    // gets written back.
    EXPECT_EQ(read[0]->m_strField, QStringLiteral("Keywords"));
    EXPECT_EQ(read[0]->m_strValue, QString::fromUtf8("déj"));
    EXPECT_TRUE(read[1]->m_strField.isEmpty());
    EXPECT_EQ(read[1]->m_strValue.size(), 300);
    criteria.m_criteria = std::move(read);
    EXPECT_EQ(WriteSavedSearch(criteria), other);

    // The group decides: a field labelled like the description, or like the keywords, stays a
    // column; the description itself stays a long text.
    const QByteArray description = set.m_strLongTextLabels.value(0).toLatin1();
    QByteArray labelled = Hex("0300");
    // The label's length is written as a single byte here, so this only works while the
    // description's label is short.
    labelled += Hex("01000000") + char(description.size()) + description + Hex("0161");
    labelled += Hex("01010000") + QByteArray("\x08Keywords", 9) + Hex("0162");
    labelled += Hex("02010000") + char(description.size()) + description + Hex("0163");
    ASSERT_EQ(ReadSavedSearch(labelled, set, &read), SavedSearchResult::Ok);
    ASSERT_EQ(read.size(), 3u);
    EXPECT_EQ(read[0]->m_nGroup, SEARCH_GROUP_COLUMN);
    EXPECT_EQ(read[0]->m_nField, set.FindColumn(QStringLiteral("Field2")));
    EXPECT_EQ(read[1]->m_nField, set.FindColumn(QStringLiteral("Field3")));
    EXPECT_EQ(read[2]->m_nGroup, SEARCH_GROUP_LONG_TEXT);
    EXPECT_EQ(read[2]->m_nField, 1);
    criteria.m_criteria = std::move(read);
    // Building the texts confirms the groups: the first two criteria end up in the WHERE text, and
    // the third in the long-text string.
    ASSERT_TRUE(criteria.BuildSql(set));
    if (SQLite())
        EXPECT_EQ(criteria.m_strWhere, QStringLiteral("(Field2 LIKE '%a%') AND (Field3 LIKE '%b%')"));
    EXPECT_EQ(criteria.m_strLongText, QString::fromLatin1("\x03 AND \x01" "c\x02\x03"));

    // A count of zero is a valid, empty search and not a damaged one.
    ASSERT_EQ(ReadSavedSearch(Hex("0000"), set, &read), SavedSearchResult::Ok);
    EXPECT_TRUE(read.empty());
}

// Separates two kinds of failure. Damaged means that the bytes or values cannot form a criterion;
// UnknownLabel means that they can, but the label names no field within the group given.
TEST_P(SearchCriteriaTest, DamagedSavedSearchesKeepNothing)
{
    const CKesSet& set = m_c->m_mainSet;
    // Most cases below are this search with a single part changed, so each failure has one cause.
    const QByteArray good = Hex("0100" "01000000" "055469746c65" "0373756e");
    struct Case {
        const char* name;
        QByteArray bytes;
        SavedSearchResult result;
    };
    const Case cases[] = {
        {"truncated", good.left(good.size() - 1), SavedSearchResult::Damaged},
        {"count beyond the file", Hex("0200") + good.mid(2), SavedSearchResult::Damaged},
        {"length beyond the file", Hex("0100" "01000000" "ff0010"), SavedSearchResult::Damaged},
        {"group 4", Hex("0100" "04000000" "055469746c65" "0373756e"), SavedSearchResult::Damaged},
        {"connector 3", Hex("0100" "01030000" "055469746c65" "0373756e"), SavedSearchResult::Damaged},
        {"NOT 2", Hex("0100" "01000200" "055469746c65" "0373756e"), SavedSearchResult::Damaged},
        {"operator 8", Hex("0100" "01000008" "055469746c65" "0373756e"), SavedSearchResult::Damaged},
        {"contains on a date", Hex("0100" "01000000" "0453686f74" "0131"), SavedSearchResult::Damaged},
        {"a term delimiter", Hex("0100" "01000000" "055469746c65" "03730173"), SavedSearchResult::Damaged},
        {"keyword label on a column", Hex("0100" "01000000") + QByteArray("\x0b*key*words*", 12) + Hex("0178"),
         SavedSearchResult::UnknownLabel},
        {"unknown field", Hex("0100" "01000000" "054e6f6e6f6e" "0178"), SavedSearchResult::UnknownLabel},
        {"column label as long text", Hex("0100" "02000000" "055469746c65" "0178"), SavedSearchResult::UnknownLabel},
    };
    for (const Case& c : cases) {
        std::vector<std::unique_ptr<CSearchCriterion>> read;
        // The list starts with one entry, to show that a failed read empties it and keeps nothing
        // of the caller's earlier criteria.
        read.push_back(std::make_unique<CSearchCriterion>());
        EXPECT_EQ(ReadSavedSearch(c.bytes, set, &read), c.result) << c.name;
        EXPECT_TRUE(read.empty()) << c.name;
    }
    QString label;
    std::vector<std::unique_ptr<CSearchCriterion>> read;
    // The label that was not found is handed back through the last argument, so that a message can
    // name it.
    ReadSavedSearch(Hex("0100" "01000000" "054e6f6e6f6e" "0178"), set, &read, &label);
    EXPECT_EQ(label, QStringLiteral("Nonon"));
}

// DisplayText() joins connector, label, operator and value with tabs. A first line has no
// connector and so begins with a tab, and NOT is worked into the operator's wording.
TEST_P(SearchCriteriaTest, LinesAndValueLists)
{
    QString line;
    // Without font metrics the parts are neither cut nor padded.
    Criterion(1, SEARCH_GROUP_COLUMN, m_title, true, 0, "sun", "Title")->DisplayText(nullptr, 0, line);
    EXPECT_EQ(line, QStringLiteral("AND\tTitle\tdoes not contain\tsun"));
    // The display shows the value as typed; the quote is doubled only in SQL.
    Criterion(0, SEARCH_GROUP_COLUMN, m_title, true, 3, "O'Hara", "Title")->DisplayText(nullptr, 0, line);
    EXPECT_EQ(line, QStringLiteral("\tTitle\tis not equal to\tO'Hara"));
    Criterion(2, SEARCH_GROUP_COLUMN, m_width, false, 6, "1 10", "Width")->DisplayText(nullptr, 0, line);
    EXPECT_EQ(line, QStringLiteral("OR\tWidth\tis between\t1 10"));

    // Fitted to a width: the label cut with its mark, both padded to the width.
    const QFontMetrics metrics{QFont()};
    const int width = metrics.horizontalAdvance(QStringLiteral("Title is"));
    Criterion(0, SEARCH_GROUP_COLUMN, m_title, false, 3, "x", "A label far too long to fit")->DisplayText(&metrics, width, line);
    const QStringList parts = line.split('\t');
    ASSERT_EQ(parts.size(), 4);
    EXPECT_TRUE(parts[1].trimmed().endsWith(QStringLiteral("...")));
    EXPECT_LE(metrics.horizontalAdvance(parts[1]), width);
    // Padding goes as far as whole blanks fit: one more would exceed the width.
    EXPECT_GT(metrics.horizontalAdvance(parts[1] + ' '), width);
    EXPECT_LE(metrics.horizontalAdvance(parts[2]), width);

    EXPECT_EQ(SplitSearchValues(QStringLiteral("a, \"b c\",d")), (QStringList{"a", "b c", "d"}));
    // Commas and blanks both separate, and runs of them yield no empty items.
    EXPECT_EQ(SplitSearchValues(QStringLiteral(" ,1  10,, ")), (QStringList{"1", "10"}));
    // A missing closing quotation mark is tolerated, and the item runs to the end of the text.
    EXPECT_EQ(SplitSearchValues(QStringLiteral("\"open")), (QStringList{"open"}));
}

INSTANTIATE_TEST_SUITE_P(Engines, SearchCriteriaTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
