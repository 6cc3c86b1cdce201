/*
 * Follows a search from its text form to the records it shows. The first tests need no database:
 * they take criteria texts apart, build SQL conditions for two dialects and check that a typed
 * condition is one condition. The others run on a collection of eight records on each engine,
 * where field conditions, keywords and long texts each change the visible list of the set and are
 * then combined and sorted. Because a search starts from what is shown, the list is reset by
 * ClearSearch between cases.
 */
#include "DatabaseTestSupport.h"
#include "ScriptedPump.h"

#include "database/DirectQuery.h"
#include "database/KesSet.h"
#include "database/KeywordOperations.h"
#include "database/Search.h"
#include "database/SearchSql.h"
#include "database/SearchText.h"
#include "database/SqlDialect.h"

#include "app/DateTimeValue.h"

#include <gtest/gtest.h>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

const QChar kOpen(kTermOpen), kClose(kTermClose);

// A connector other than AND and OR gives None. The text is made by the program's own function, so
// parser and builder are tested against each other.
QString Keyword(const char* connector, const char* keyword, bool negated = false)
{
    const SearchConnector c = QLatin1String(connector) == QLatin1String("AND") ? SearchConnector::And
        : QLatin1String(connector) == QLatin1String("OR")                      ? SearchConnector::Or
                                                                               : SearchConnector::None;
    return KeywordTermText(c, negated, QString::fromUtf8(keyword));
}

// The number says which long text is searched and counts from 1. Unlike in Keyword, a connector
// that is not AND means OR.
QString LongText(int number, const char* connector, const char* words, bool negated = false)
{
    const SearchConnector c = QLatin1String(connector) == QLatin1String("AND") ? SearchConnector::And : SearchConnector::Or;
    return LongTextTermText(number, c, negated, QString::fromUtf8(words));
}

}  // namespace

TEST(SearchText, TermsAreTakenOffTheFrontOneByOne)
{
    // A keyword may hold blanks, quotes and a character 2 that is not followed by a blank.
    QString text = Keyword("AND", "cat") + Keyword("OR", "O'Hara", true) + Keyword("AND", "big dog") + Keyword("AND", "a") +
                   QChar(kTermClose) + QStringLiteral("b");
    // Five characters of connector with its blanks, then the character that opens the keyword.
    EXPECT_EQ(text.left(6), QStringLiteral(" AND ") + kOpen);
    struct Term {
        bool negated, andConnector;
        QString keyword;
    };
    // A keyword ends at a character 2 with a blank behind it, and the blank is already the start
    // of the next connector. The fourth one is followed by a second character 2 and then b, so no
    // end is found: the term runs to the end of the text, loses the b and keeps both characters 2.
    const Term expected[] = {{false, true, QStringLiteral("cat")},
                             {true, false, QStringLiteral("O'Hara")},
                             {false, true, QStringLiteral("big dog")},
                             // the last term ends at the end of the text, whose last character is dropped
                             {false, true, QStringLiteral("a") + kClose + kClose}};
    for (const Term& e : expected) {
        // Both start as the opposite of what the first term holds, so a parser that left them
        // untouched would be noticed.
        bool negated = true, andConnector = false;
        QString keyword;
        // The text is passed by reference and loses the term just read, which is how the loop gets
        // on. After the last one it is empty, and the next call returns false.
        ASSERT_TRUE(ParseKeywordTerm(text, negated, andConnector, keyword));
        EXPECT_EQ(negated, e.negated);
        EXPECT_EQ(andConnector, e.andConnector);
        EXPECT_EQ(keyword, e.keyword);
    }
    EXPECT_TRUE(text.isEmpty());
    bool n, a;
    QString k;
    EXPECT_FALSE(ParseKeywordTerm(text, n, a, k));

    // Long texts: the term keeps its marker; blanks after the character 2 do not end it.
    text = LongText(1, "OR", "cat") + LongText(1, "AND", "dog", true) + LongText(3, "OR", "sun\x02 set");
    // The marker tells the long texts apart: number 1 gives kLongTextMarker, number 3 gives the
    // character two above it.
    const std::tuple<QChar, bool, bool, QString> longTerms[] = {
        {QChar(kLongTextMarker), false, false, QStringLiteral("cat")},
        {QChar(kLongTextMarker), true, true, QStringLiteral("dog")},
        {QChar(char16_t(kLongTextMarker + 2)), false, false, QStringLiteral("sun\x02 set")},
    };
    for (const auto& [marker, negated, andConnector, words] : longTerms) {
        bool gotNegated = false, gotAnd = false;
        QString term;
        ASSERT_TRUE(ParseLongTextTerm(text, gotNegated, gotAnd, term));
        EXPECT_EQ(term, marker + words);
        EXPECT_EQ(gotNegated, negated);
        EXPECT_EQ(gotAnd, andConnector);
    }
    EXPECT_TRUE(text.isEmpty());
}

// Values reach the condition only as literals, numbers and dates; anything else refuses the
// criterion. Pattern matches use the engine's case-insensitive operator.
TEST(SearchSql, ConditionsQuoteTextsAndAcceptOnlyNumbersAndDates)
{
    const SqlDialect& sqlite = DialectFor(SqlEngine::SQLite);
    const SqlDialect& pg = DialectFor(SqlEngine::PostgreSQL);
    using K = SearchColumnKind;
    using O = SearchOperator;
    struct Case {
        const SqlDialect* dialect;
        SearchCondition condition;
        const char* sql;  // nullptr: refused
    };
    // Numbers lose surrounding blanks and go in unquoted, so a value that is not wholly a plain
    // number is refused, also inside a list. A pattern on a number compares its text form. A date
    // becomes a half-open range: 12/31/1998 runs up to 1999-01-01, and a value with a time covers
    // one second, so greater than 23:59:59 starts at the next midnight. BETWEEN needs two values.
    // PostgreSQL folds plain names to lower case, so a name that needs quotes is written in lower
    // case.
    const Case cases[] = {
        {&sqlite, {"Title", K::Text, O::Contains, {"sun"}}, "(Title LIKE '%sun%')"},
        {&pg, {"Title", K::Text, O::Contains, {"sun"}}, "(Title ILIKE '%sun%')"},
        {&sqlite, {"Title", K::Text, O::BeginsWith, {"O'Hara"}, true}, "NOT (Title LIKE 'O''Hara%')"},
        {&sqlite, {"Title", K::Text, O::Equals, {"x'); DROP TABLE KesData; --"}}, "(Title = 'x''); DROP TABLE KesData; --')"},
        {&sqlite, {"Title", K::Text, O::In, {"a", "b'c"}}, "(Title IN('a','b''c'))"},
        {&sqlite, {"Title", K::Text, O::Between, {"a", "m"}}, "(Title BETWEEN 'a' AND 'm')"},
        {&sqlite, {"Width", K::Number, O::Greater, {" 100 "}}, "(Width > 100)"},
        {&sqlite, {"Width", K::Number, O::In, {"1", "-2.5"}}, "(Width IN(1,-2.5))"},
        {&sqlite, {"Width", K::Number, O::Greater, {"1 OR 1=1"}}, nullptr},
        {&sqlite, {"Width", K::Number, O::Equals, {"0x10"}}, nullptr},
        {&sqlite, {"Width", K::Number, O::In, {"1", "2)"}}, nullptr},
        {&sqlite, {"Width", K::Number, O::Contains, {"12"}}, "(CAST(Width AS TEXT) LIKE '%12%')"},
        {&sqlite, {"Width", K::Number, O::Contains, {"1' OR '1"}}, nullptr},
        // A date covers the seconds from its first up to its end; SQLite compares its texts as dates.
        {&pg, {"RecCreTime", K::Date, O::Equals, {"12/29/1998"}},
         "(RecCreTime >= {ts '1998-12-29 00:00:00'} AND RecCreTime < {ts '1998-12-30 00:00:00'})"},
        {&sqlite, {"RecCreTime", K::Date, O::Equals, {"12/31/1998"}},
         "(datetime(RecCreTime) >= {ts '1998-12-31 00:00:00'} AND datetime(RecCreTime) < {ts '1999-01-01 00:00:00'})"},
        {&pg, {"RecCreTime", K::Date, O::Less, {"12/29/1998"}}, "(RecCreTime < {ts '1998-12-29 00:00:00'})"},
        {&pg, {"RecCreTime", K::Date, O::Greater, {"12/29/1998"}}, "(RecCreTime >= {ts '1998-12-30 00:00:00'})"},
        {&pg, {"RecCreTime", K::Date, O::Greater, {"12/29/1998 23:59:59"}}, "(RecCreTime >= {ts '1998-12-30 00:00:00'})"},
        {&pg, {"RecCreTime", K::Date, O::Between, {"1/1/2000", "1/31/2000"}},
         "(RecCreTime >= {ts '2000-01-01 00:00:00'} AND RecCreTime < {ts '2000-02-01 00:00:00'})"},
        {&sqlite, {"RecCreTime", K::Date, O::Equals, {"#1/1/2000#) OR (1=1"}}, nullptr},
        {&sqlite, {"RecCreTime", K::Date, O::Contains, {"1/1/2000"}}, nullptr},
        {&pg, {"Flag", K::Flag, O::Equals, {"yes"}}, "(Flag = TRUE)"},
        {&pg, {"Flag", K::Flag, O::Equals, {"maybe"}}, nullptr},
        {&pg, {"My Field", K::Text, O::Equals, {"a"}}, "(\"my field\" = 'a')"},
        {&sqlite, {"Title", K::Text, O::Between, {"a"}}, nullptr},
    };
    for (const Case& c : cases) {
        // The text in front shows that a condition is appended, and that a refused one leaves the
        // text exactly as it was.
        QString where = QStringLiteral("start");
        const bool built = AppendSearchCondition(where, *c.dialect, SearchConnector::None, c.condition);
        EXPECT_EQ(built, c.sql != nullptr) << c.condition.column.toStdString() << " " << c.condition.values.join(',').toStdString();
        EXPECT_EQ(where, QStringLiteral("start") + (c.sql ? QString::fromUtf8(c.sql) : QString()));
    }
    QString where;
    AppendSearchCondition(where, sqlite, SearchConnector::None, {"Title", K::Text, O::Contains, {"sun"}});
    // The connector is written in front of its condition, so the first one in a text gets None.
    AppendSearchCondition(where, sqlite, SearchConnector::And, {"Width", K::Number, O::Greater, {"100"}});
    EXPECT_EQ(where, QStringLiteral("(Title LIKE '%sun%') AND (Width > 100)"));
}

// Each engine's own string forms are read as that engine reads them, so that a separator
// hidden from one reading is still found.
TEST(SearchSql, OnlyOneConditionPassesTheFieldSearch)
{
    const SqlDialect& sqlite = DialectFor(SqlEngine::SQLite);
    const SqlDialect& pg = DialectFor(SqlEngine::PostgreSQL);
    struct Case {
        const char* where;
        bool sqliteSingle, pgSingle;
    };
    // In E'\'' ; DELETE ... --' SQLite knows no backslash escape: '' is a doubled quote and the
    // rest is one string. PostgreSQL reads \' as the escaped quote, the next quote ends the string
    // and the semicolon lies open. Dollar quotes work the same way: PostgreSQL ends the string at
    // the second $$, while SQLite sees a string from the single quote on. With a name in backticks
    // the roles are reversed. A dollar inside a name, as in a$b, opens nothing.
    const Case cases[] = {
        {"(Title LIKE '%sun%') AND (Width > 100)", true, true},
        {"(Title = 'a;b -- c /* d')", true, true},
        {"(Title = \"x;\")", true, true},
        {"(Title = 'C:\\photos')", true, true},
        {"1=1; DELETE FROM KesData", false, false},
        {"Width > 1 -- and the rest", false, false},
        {"Width > 1 /* */", false, false},
        {"Title = 'unterminated", false, false},
        // A backslash escapes the quote in an E'' string, and in every string of a server
        // that does not follow the standard.
        {"Field1 = E'\\'' ; DELETE FROM KesData; --'", true, false},
        {"Field1 = e'\\'' ; DELETE FROM KesData; --'", true, false},
        {"Field1 = '\\'' ; DELETE FROM KesData; --'", true, false},
        {"Field1 = '\\' ; DELETE FROM KesData; --'", false, false},
        {"Field1 = E'it''s \\' ok'", false, true},
        // Dollar quoting.
        {"Field1 = $$ ' $$ ; DELETE FROM KesData; -- '", true, false},
        {"Field1 = $q$ ' $q$ ; DELETE FROM KesData; -- '", true, false},
        {"Field1 = $q$ a;b $q$", false, true},
        {"Field1 = $q$ unterminated $", true, false},
        {"a$b = 1 AND Field1 = '$'", true, true},
        // Quoted names of SQLite.
        {"Field1 = `a'` ; DELETE FROM KesData; --'", false, true},
        {"[Field'1] = 1; DELETE FROM KesData", false, false},
        {"[Field'1] = 1", true, false},
    };
    for (const Case& c : cases) {
        const QString where = QString::fromUtf8(c.where);
        EXPECT_EQ(IsSingleCondition(where, sqlite), c.sqliteSingle) << "SQLite: " << c.where;
        EXPECT_EQ(IsSingleCondition(where, pg), c.pgSingle) << "PostgreSQL: " << c.where;
    }
}

namespace {

// Eight records: a title, a number, a date, long text 1 and keywords.
class Searching : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        // The collection has to be open before anything else here, as the rows below are written
        // straight into its tables.
        m_db = NewCollection();
        ASSERT_TRUE(m_db && m_db->IsOpen());
        struct Row {
            const char* title;
            int number;
            CDateTimeValue date;
            const char* text;
            std::vector<int> kids;
        };
        // A record's identifier is its place in this table, counted from 1, and the expected lists
        // below are made of these numbers. The first three dates lie at both ends of one day and
        // at the start of the next. Record 4 has neither text nor keywords, so it shows what
        // negated terms do with nothing. Titles and texts mix upper and lower case on purpose.
        const Row rows[] = {
            {"Sunset beach", 10, {1998, 12, 29, 0, 0, 0}, "A CAT and a Dog", {1, 2}},
            {"O'Hara", 200, {1998, 12, 29, 23, 59, 59}, "cat only", {1}},
            {"sunrise", 30, {1998, 12, 30, 0, 0, 0}, "dog only", {2}},
            {"Night", 400, {2001, 1, 1, 12, 0, 0}, "", {}},
            {"SUNDAY", 50, {2002, 5, 5, 10, 0, 0}, "Cat, dog", {3}},
            {"rain", 600, {2003, 1, 1, 0, 0, 0}, "nothing", {1, 3}},
            {"snow", 70, {2004, 1, 1, 0, 0, 0}, "cats", {}},
            {"fog", 800, {2005, 1, 1, 0, 0, 0}, "DOGS and CATS", {2, 3}},
        };
        Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'cat'), (2, 'dog'), (3, 'O''Brien')"));
        int id = 0;
        for (const Row& r : rows) {
            ++id;
            // SqlTextLiteral brings its own quotes, so %2 has none. A title must not hold a
            // percent sign with a digit behind it, which the next arg call would take for a
            // marker.
            Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, NumField9) VALUES (%1, -1, %2, %3)")
                     .arg(id).arg(SqlTextLiteral(QString::fromUtf8(r.title))).arg(r.number));
            for (int kid : r.kids)
                Exec(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, %2)").arg(id).arg(kid));
        }
        m_set = std::make_unique<CKesSet>(m_db.get());
        ASSERT_TRUE(m_set->Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
        // Dates are written as the program writes them, through the record set.
        const int dateColumn = m_set->FindColumn(QStringLiteral("DateField11"));
        ASSERT_GE(dateColumn, 0);
        id = 0;
        for (const Row& r : rows) {
            ++id;
            // A value is changed in the current record: move there, Edit, set the value, Update.
            // Without Update the change is not stored.
            ASSERT_TRUE(m_set->MoveToID(id));
            m_set->Edit();
            ASSERT_TRUE(m_set->SetFieldDateValue(dateColumn, r.date));
            ASSERT_TRUE(m_set->Update());
            // An empty text is not written at all, so record 4 has no long text.
            if (*r.text) {
                // The index counts from 0 here, while search terms count from 1: what is written
                // at 0 is found by LongText(1, ...).
                ASSERT_TRUE(m_set->WriteLongText(id, 0, QString::fromUtf8(r.text)));
            }
        }
    }
    void Exec(const QString& sql) { ASSERT_TRUE(m_db->Execute(sql)) << sql.toStdString() << CCollectionDatabase::LastError().toStdString(); }
    // The values come in the order shown, so comparing them checks the sorting as well as the
    // choice of records.
    std::vector<std::int32_t> Visible() { return m_set->m_visibleList.Values(); }
    // Takes the dialect of the open database, so that one table of cases serves both engines. A
    // condition that is refused fails the test here and not later as a puzzling result.
    QString Where(std::initializer_list<std::pair<SearchConnector, SearchCondition>> conditions)
    {
        QString where;
        for (const auto& [connector, condition] : conditions)
            EXPECT_TRUE(AppendSearchCondition(where, m_db->Dialect(), connector, condition));
        return where;
    }

    std::unique_ptr<CCollectionDatabase> m_db;
    std::unique_ptr<CKesSet> m_set;
};

using K = SearchColumnKind;
using O = SearchOperator;

}  // namespace

TEST_P(Searching, FieldConditionsFindTheRecordsOnEveryEngine)
{
    struct Case {
        QString where;
        std::vector<std::int32_t> found;
    };
    // Begins with sun and above 20 drops record 1, whose number is 10, and leaves 3 and 5. The
    // range up to 1/1/2001 takes in record 4, although its time is noon of that last day.
    const Case cases[] = {
        {Where({{SearchConnector::None, {"Field1", K::Text, O::Contains, {"SUN"}}}}), {1, 3, 5}},
        {Where({{SearchConnector::None, {"Field1", K::Text, O::Equals, {"O'Hara"}}}}), {2}},
        {Where({{SearchConnector::None, {"Field1", K::Text, O::BeginsWith, {"sun"}}},
                {SearchConnector::And, {"NumField9", K::Number, O::Greater, {"20"}}}}),
         {3, 5}},
        {Where({{SearchConnector::None, {"DateField11", K::Date, O::Equals, {"12/29/1998"}}}}), {1, 2}},
        {Where({{SearchConnector::None, {"DateField11", K::Date, O::Between, {"12/30/1998", "1/1/2001"}}}}), {3, 4}},
        {Where({{SearchConnector::None, {"NumField9", K::Number, O::In, {"10", "800"}, true}}}), {2, 3, 4, 5, 6, 7}},
    };
    for (const Case& c : cases) {
        // Without this a case would search among the records the one before had left.
        m_set->ClearSearch();
        ASSERT_TRUE(SearchFields(*m_set, c.where)) << c.where.toStdString() << CCollectionDatabase::LastError().toStdString();
        EXPECT_EQ(Visible(), c.found) << c.where.toStdString();
    }
    // A condition the engine refuses, or more than one statement, leaves the list as it was.
    m_set->ClearSearch();
    EXPECT_FALSE(SearchFields(*m_set, QStringLiteral("NoSuchColumn = 1")));
    // The first text is refused on both engines as more than one statement. Each of the other
    // three passes IsSingleCondition on one engine, as the test above shows; there the engine
    // itself has to refuse the text, and the search must report that too.
    for (const char* hidden : {"1=1; DELETE FROM KesData", "Field1 = E'\\'' ; DELETE FROM KesData; --'",
                               "Field1 = $$ ' $$ ; DELETE FROM KesData; -- '", "Field1 = `a'` ; DELETE FROM KesData; --'"})
        EXPECT_FALSE(SearchFields(*m_set, QString::fromUtf8(hidden))) << hidden;
    EXPECT_EQ(m_set->GetCount(), 8);
    std::int32_t count = 0;
    // The set could show 8 from its own lists, so the table is counted as well.
    ASSERT_TRUE(QueryNumber(m_db.get(), QStringLiteral("SELECT COUNT(*) FROM KesData"), &count));
    EXPECT_EQ(count, 8);
}

// Dates stored by the program compare as moments: a moment is found by equals, greater and
// less leave it out, and a day or a range of days takes in its last second.
TEST_P(Searching, DatesAreFoundAtTheirEdges)
{
    auto date = [this](SearchOperator op, QStringList values) {
        return Where({{SearchConnector::None, {"DateField11", K::Date, op, values}}});
    };
    struct Case {
        QString where;
        std::vector<std::int32_t> found;
    };
    // The value decides how much is covered: 12/29/1998 the whole day, records 1 and 2, but
    // 12/29/1998 23:59:59 one second, record 2. Greater starts behind the covered time and less
    // ends in front of it, so neither finds record 5 at its own moment. A range ends behind its
    // last value: up to 5/5/2002 includes 10:00 on that day.
    const Case cases[] = {
        {date(O::Equals, {"5/5/2002 10:00:00"}), {5}},
        {date(O::Greater, {"5/5/2002 10:00:00"}), {6, 7, 8}},
        {date(O::Less, {"5/5/2002 10:00:00"}), {1, 2, 3, 4}},
        {date(O::Equals, {"12/29/1998 23:59:59"}), {2}},
        {date(O::Equals, {"12/29/1998"}), {1, 2}},
        {date(O::Greater, {"12/29/1998"}), {3, 4, 5, 6, 7, 8}},
        {date(O::Less, {"12/30/1998"}), {1, 2}},
        {date(O::Between, {"12/1/1998", "12/29/1998"}), {1, 2}},
        {date(O::Between, {"12/29/1998 23:59:59", "12/30/1998 00:00:00"}), {2, 3}},
        {date(O::Between, {"5/1/2002", "5/5/2002"}), {5}},
    };
    for (const Case& c : cases) {
        m_set->ClearSearch();
        ASSERT_TRUE(SearchFields(*m_set, c.where)) << c.where.toStdString() << CCollectionDatabase::LastError().toStdString();
        EXPECT_EQ(Visible(), c.found) << c.where.toStdString();
    }
}

TEST_P(Searching, ASearchThatFindsNothingSaysSoAndShowsAllRecords)
{
    Search(*m_set, Where({{SearchConnector::None, {"Field1", K::Text, O::Equals, {"hail"}}}}), QString(), QString());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].text, QStringLiteral("No records match the search. All records are shown again."));
    EXPECT_EQ(m_set->GetCount(), 8);
    // Emptied so that the next check speaks of the second search alone. That one has no criteria
    // and must give no message.
    m_boxes.clear();
    Search(*m_set, QString(), QString(), QString());
    EXPECT_TRUE(m_boxes.empty());
    EXPECT_EQ(m_set->GetCount(), 8);
}

TEST_P(Searching, KeywordTextsMatchTheirGroups)
{
    struct Case {
        QString text;
        std::vector<std::int32_t> found;
    };
    // cat belongs to 1, 2 and 6, dog to 1, 3 and 8, O'Brien to 5, 6 and 8. AND joins a term to its
    // group and OR starts a new one. Two negated terms also find records without keywords, such as
    // 4.
    const Case cases[] = {
        {Keyword("AND", "cat") + Keyword("AND", "DOG"), {1}},
        {Keyword("AND", "cat") + Keyword("AND", "dog", true), {2, 6}},
        {Keyword("AND", "dog") + Keyword("OR", "o'brien"), {1, 3, 5, 6, 8}},
        {Keyword("AND", "cat", true) + Keyword("AND", "dog", true), {4, 5, 7}},
    };
    for (const Case& c : cases) {
        m_set->ClearSearch();
        KeywordQuery query;
        ASSERT_TRUE(SearchKeywords(*m_set, c.text, query));
        EXPECT_EQ(Visible(), c.found);
    }
    // A keyword that does not exist is reported and the list stays.
    m_set->ClearSearch();
    KeywordQuery query;
    // The unknown keyword is told to the user in a message, but the call still returns true, so
    // the result alone does not show that the list was left alone.
    EXPECT_TRUE(SearchKeywords(*m_set, Keyword("AND", "cat") + Keyword("AND", "Bob's"), query));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("\"Bob's\"")));
    EXPECT_EQ(m_set->GetCount(), 8);
}

TEST_P(Searching, LongTextTermsMatchWordsInAnyCase)
{
    struct Case {
        QString text;
        std::vector<std::int32_t> found;
    };
    // A term also matches the start of a longer word: cat finds cats in 7 and CATS in 8. Negated
    // terms match a record without a text, so 4 is found along with 6. Nothing was written to long
    // text 2, so a plain term finds nothing there.
    const Case cases[] = {
        {LongText(1, "AND", "cat") + LongText(1, "AND", "DOG"), {1, 5, 8}},
        {LongText(1, "AND", "cat") + LongText(1, "AND", "dog", true), {2, 7}},
        {LongText(1, "OR", "nothing") + LongText(1, "OR", "only"), {2, 3, 6}},
        {LongText(1, "AND", "cat", true) + LongText(1, "AND", "dog", true), {4, 6}},
        {LongText(2, "AND", "cat"), {}},
    };
    for (const Case& c : cases) {
        m_set->ClearSearch();
        ASSERT_TRUE(SearchLongText(*m_set, c.text));
        EXPECT_EQ(Visible(), c.found);
    }

    // Esc after five records keeps the matches among them.
    m_set->ClearSearch();
    // The pump is asked once for each record, and the fifth is still looked at before the search
    // stops. Of the matches 1, 2, 5, 7 and 8 the last two are never reached. A stopped search
    // counts as a success.
    Pump().EscAt(5);
    ASSERT_TRUE(SearchLongText(*m_set, LongText(1, "AND", "cat")));
    // Other tests share this pump and would be stopped as well.
    Pump().EscAt(0);
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{1, 2, 5}));

    // 64 groups are too many; 63 are not.
    m_set->ClearSearch();
    QString many;
    // Each OR starts a group, so this text has 63 of them and the one added below makes 64.
    for (int i = 0; i < 63; ++i)
        many += LongText(1, "OR", "cat");
    EXPECT_TRUE(SearchLongText(*m_set, many));
    EXPECT_FALSE(SearchLongText(*m_set, many + LongText(1, "OR", "dog")));
}

// The kinds combine left to right: AND narrows what the steps before left, OR adds what it
// matches among the records shown at the start.
TEST_P(Searching, CriteriaOfDifferentKindsCombine)
{
    const QString sun = Where({{SearchConnector::None, {"Field1", K::Text, O::BeginsWith, {"sun"}}}});  // 1 3 5
    struct Case {
        QString where, longText, keywords;
        std::vector<std::int32_t> found;
    };
    // Keywords are applied before long texts, though they come last in the call. In the fourth
    // case sun gives 1, 3, 5, AND dog leaves 1, 3, and OR cats then adds 7 and 8. The other order
    // would lose 7, which has no keyword. In the last case OR comes first and gives just its own
    // matches, not the whole list with them.
    const Case cases[] = {
        {sun, QString(), Keyword("AND", "dog"), {1, 3}},
        {sun, QString(), Keyword("OR", "o'brien"), {1, 3, 5, 6, 8}},
        {sun, LongText(1, "AND", "cat"), QString(), {1, 5}},
        {sun, LongText(1, "OR", "cats"), Keyword("AND", "dog"), {1, 3, 7, 8}},
        {QString(), QString(), Keyword("OR", "cat"), {1, 2, 6}},
    };
    for (const Case& c : cases) {
        m_set->ClearSearch();
        ASSERT_TRUE(RunSearch(*m_set, c.where, c.longText, c.keywords));
        EXPECT_EQ(Visible(), c.found);
    }
}

TEST_P(Searching, SortingKeepsTheRecordsOfASearchInTheNewOrder)
{
    // The numbers below 100 are 10, 30, 50 and 70, in records 1, 3, 5 and 7, so sorting them
    // downwards turns the list round.
    ASSERT_TRUE(SearchFields(*m_set, Where({{SearchConnector::None, {"NumField9", K::Number, O::Less, {"100"}}}})));
    ASSERT_EQ(Visible(), (std::vector<std::int32_t>{1, 3, 5, 7}));
    ASSERT_TRUE(ChangeSort(*m_set, {1}, {0}, QStringLiteral("NumField9 DESC ")));
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{7, 5, 3, 1}));
    EXPECT_EQ(m_set->m_sortFields, (QVector<std::uint16_t>{1}));
    EXPECT_EQ(m_set->m_strSort, QStringLiteral("NumField9 DESC "));
    // Sorts by two columns, with a direction given just for the second; the first goes upwards.
    // The dates rise with the identifiers, so the list is back in its first order.
    ASSERT_TRUE(ChangeSort(*m_set, {}, {}, QStringLiteral("DateField11 , NumField9 DESC ")));
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{1, 3, 5, 7}));

    // A sort text may hold known columns with one direction each. Anything else is refused, and
    // the four records of the search stay shown.
    for (const char* bad : {"NumField9; DROP TABLE KesData", "(SELECT 1)", "NoSuchField", "Field1 DESC DESC"})
        EXPECT_FALSE(ChangeSort(*m_set, {}, {}, QLatin1String(bad))) << bad;
    EXPECT_EQ(m_set->GetCount(), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, Searching, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
