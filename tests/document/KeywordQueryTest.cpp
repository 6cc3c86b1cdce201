// The keyword search without its dialogs: groups of a selection, query lines, their reading,
// the typed-keyword rule and ".kqy" files; and the sort keys of the Sort dialog.

#include "database/KesSet.h"
#include "document/KeywordQuery.h"
#include "document/SortKeys.h"
#include "tests/fuzz/SearchFilesFuzz.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QHash>

#include <random>

namespace {

// Tab parts the terms of a query line. A first line starts with the tab itself, a later one with
// "OR" before it.
const QString T = QStringLiteral("\t");

KeywordLookup Lookup(const QHash<QString, std::int32_t>& keywords)
{
    // The hash is captured by copy, because callers pass a temporary that is gone before the
    // function is used. An absent keyword gives 0, so test IDs must not be 0. The match is
    // case-sensitive.
    return [keywords](const QString& k) { return keywords.value(k, 0); };
}

}  // namespace

// A query is a list of groups: terms inside a group are joined by AND, the groups by OR, and a
// negative ID means NOT. So {4, 7} becomes one group {-4, -7} for AndNot, but two groups {-4} and
// {-7} for OrNot.
TEST(KeywordQueryTest, GroupsOfASelection)
{
    const std::vector<std::int32_t> seaSky{4, 7};
    EXPECT_EQ(KeywordGroupsFor(seaSky, KeywordCombination::And), (KeywordQuery{{4, 7}}));
    EXPECT_EQ(KeywordGroupsFor(seaSky, KeywordCombination::AndNot), (KeywordQuery{{-4, -7}}));
    EXPECT_EQ(KeywordGroupsFor(seaSky, KeywordCombination::Or), (KeywordQuery{{4}, {7}}));
    EXPECT_EQ(KeywordGroupsFor(seaSky, KeywordCombination::OrNot), (KeywordQuery{{-4}, {-7}}));
    EXPECT_EQ(KeywordGroupsFor({4}, KeywordCombination::AndNot), (KeywordQuery{{-4}}));
}

TEST(KeywordQueryTest, TermsMakeLinesAndDeletingTheFirstDropsItsOr)
{
    QStringList lines;
    EXPECT_EQ(AddQueryTerm(lines, -1, QueryTerm::And, QStringLiteral("sea")), 0);
    EXPECT_EQ(AddQueryTerm(lines, -1, QueryTerm::AndNot, QStringLiteral("boat")), 0);
    EXPECT_EQ(AddQueryTerm(lines, 0, QueryTerm::Or, QStringLiteral("beach")), 1);
    EXPECT_EQ(AddQueryTerm(lines, 0, QueryTerm::OrNot, QStringLiteral("rain")), 2);
    EXPECT_EQ(AddQueryTerm(lines, 1, QueryTerm::And, QStringLiteral("sun")), 1);
    EXPECT_EQ(lines, (QStringList{T + "sea" + T + "AND NOT boat", "OR" + T + "beach" + T + "AND sun", "OR" + T + "NOT rain"}));
    QStringList first{T + "NOT sea", "OR" + T + "beach"};
    DeleteQueryLine(first, 0);
    EXPECT_EQ(first, QStringList{T + "beach"});
    QStringList none{QStringList{T + "sea"}};
    AddQueryTerm(none, -1, QueryTerm::OrNot, QStringLiteral("sky"));
    EXPECT_EQ(none[1], "OR" + T + "NOT sky");
}

TEST(KeywordQueryTest, LinesReadAsGroups)
{
    const auto find = Lookup({{"sea", 1}, {"boat", 2}, {"beach", 3}, {"ANDES", 4}, {"NOTE", 5}, {"NOT FOR SALE", 6},
                              {"AND SO ON", 7}});
    struct Case {
        QStringList lines;
        KeywordQuery groups;
    };
    // Operator words count only as whole words, and a keyword may itself begin with one. "ANDES"
    // is not AND plus "ES", and "NOT FOR SALE" is keyword 6 because "FOR SALE" is not found. After
    // "AND NOT " the same text gives -6.
    const Case cases[] = {
        {{T + "sea" + T + "AND NOT boat", "OR" + T + "beach"}, {{1, -2}, {3}}},
        {{T + "ANDES" + T + "AND NOTE"}, {{4, 5}}},
        {{T + "NOT FOR SALE" + T + "AND NOT NOT FOR SALE"}, {{6, -6}}},  // no keyword "FOR SALE"
        {{T + "AND SO ON"}, {{7}}},
    };
    for (const Case& c : cases) {
        KeywordQuery groups;
        QString missing;
        EXPECT_TRUE(ParseQueryLines(c.lines, find, &groups, &missing)) << missing.toStdString();
        EXPECT_EQ(groups, c.groups) << c.lines.join('|').toStdString();
    }
    // A keyword that is not there (deleted meanwhile), or a line without a term, reads as nothing.
    for (const QStringList& lines : {QStringList{T + "sea", "OR" + T + "gone"}, QStringList{T + "sea", "OR"},
                                     QStringList{T + "sea" + T + "AND "}}) {
        // The group {9} is put in beforehand to show that a failed reading empties the result
        // instead of leaving old or half-read groups.
        KeywordQuery groups{{9}};
        QString missing;
        EXPECT_FALSE(ParseQueryLines(lines, find, &groups, &missing)) << lines.join('|').toStdString();
        EXPECT_TRUE(groups.empty());
    }
    KeywordQuery groups;
    QString missing;
    ParseQueryLines({T + "sea", "OR" + T + "NOT gone"}, find, &groups, &missing);
    // The missing keyword is reported without its operator, "gone" and not "NOT gone".
    EXPECT_EQ(missing, QStringLiteral("gone"));
}

TEST(KeywordQueryTest, TypedKeywordsAreShortenedToAKeyword)
{
    const QStringList keywords{"sea", "Sky"};
    bool shortened = false;
    // Letters are dropped from the end until some keyword starts with the rest: nothing starts
    // with "seq", but "sea" starts with "se".
    EXPECT_EQ(ShortenToKeyword(QStringLiteral("seq"), keywords, &shortened), QStringLiteral("se"));
    EXPECT_TRUE(shortened);
    // The comparison ignores case, yet the typed spelling comes back: "SK" fits "Sky" and stays
    // "SK". The flag still holds true from the call before, so the next check proves that it is
    // reset.
    EXPECT_EQ(ShortenToKeyword(QStringLiteral("SK"), keywords, &shortened), QStringLiteral("SK"));
    EXPECT_FALSE(shortened);
    EXPECT_EQ(ShortenToKeyword(QStringLiteral("x"), keywords, &shortened), QString());
    EXPECT_EQ(FirstKeywordStarting(keywords, QStringLiteral("s")), 0);
    EXPECT_EQ(KeywordEqualTo(keywords, QStringLiteral("sky")), 1);
}

TEST(KeywordQueryTest, QueryFilesByteForByte)
{
    const QByteArray example = QByteArray::fromHex("0200" "11" "09736561" "09414e44204e4f5420626f6174" "08" "4f52" "09"
                                                   "6265616368");
    QStringList lines;
    ASSERT_TRUE(ReadKeywordQuery(example, &lines));
    EXPECT_EQ(lines, (QStringList{T + "sea" + T + "AND NOT boat", "OR" + T + "beach"}));
    // Writing must give back the very same bytes, so a layout change made alike in reader and
    // writer still fails here.
    EXPECT_EQ(WriteKeywordQuery(lines), example);
    // A query without lines is a valid file: the reading succeeds with an empty list, unlike the
    // damaged files below.
    ASSERT_TRUE(ReadKeywordQuery(QByteArray::fromHex("0000"), &lines));
    EXPECT_TRUE(lines.isEmpty());
    for (const QByteArray& damaged : {example.left(example.size() - 2), QByteArray::fromHex("0300") + example.mid(2),
                                      QByteArray::fromHex("0100" "03736561"), QByteArray::fromHex("01"),
                                      QByteArray::fromHex("0100" "ffffff" "ffffffff")}) {
        // A leftover line shows that a refused file clears the list.
        lines = QStringList{"x"};
        EXPECT_FALSE(ReadKeywordQuery(damaged, &lines)) << damaged.toHex().toStdString();
        EXPECT_TRUE(lines.isEmpty());
    }
}

// ---- sort keys -------------------------------------------------------------------------------

namespace {

// A set's columns without a database: TAGS, then the given names; names ending in '*' are hidden.
void AddColumns(CKesSet& set, const QStringList& names)
{
    // TAGS takes index 0, so the first given name is column 1, which is how the sort fields below
    // count.
    for (const QString& n : QStringList{"TAGS"} + names) {
        auto c = std::make_unique<CColumnInfo>();
        c->m_bHidden = n.endsWith('*');
        c->m_strName = c->m_strSqlName = c->m_bHidden ? n.chopped(1) : n;
        c->m_strLabel = c->m_strName + QStringLiteral(" label");
        set.m_columns.push_back(std::move(c));
    }
}

}  // namespace

TEST(SortKeysTest, KeysFieldsAndText)
{
    CKesSet set(nullptr);
    AddColumns(set, {"FileName", "FileSize", "Secret*", "F4", "F5", "F6", "F7", "F8", "F9", "F10", "F11", "F12"});
    // Fields and orders are parallel lists, so a dropped field must take its order with it. Of the
    // five pairs, 3 with 1 and the first 2 with 0 remain; the later 2 with 1 does not change the
    // direction.
    set.m_sortFields = {3, 0, 40, 2, 2};  // hidden, TAGS, beyond the columns, then a repeat
    set.m_sortOrders = {1, 1, 1, 0, 1};
    CSortKeys keys;
    keys.Load(set, false);
    EXPECT_EQ(keys.m_keys, (QVector<std::uint16_t>{3, 2}));
    EXPECT_EQ(keys.m_directions, (QVector<std::uint16_t>{1, 0}));
    EXPECT_EQ(keys.KeyLine(0), QStringLiteral("[A] Secret label"));
    EXPECT_EQ(keys.KeyLine(1), QStringLiteral("[D] FileSize label"));
    EXPECT_EQ(keys.FieldList(), (std::vector<int>{1, 4, 5, 6, 7, 8, 9, 10, 11, 12}));

    keys.RemoveAll();
    EXPECT_TRUE(keys.OrderByText().isEmpty());
    // With no keys left, column 3 can be missing only because it is hidden; in the list above it
    // was also a key.
    const std::vector<int> fields = keys.FieldList();
    EXPECT_EQ(fields.front(), 1);
    EXPECT_EQ(std::count(fields.begin(), fields.end(), 3), 0);  // hidden
    ASSERT_TRUE(keys.Add(1, true));
    ASSERT_TRUE(keys.Add(2, false));
    EXPECT_EQ(keys.OrderByText(), QStringLiteral("FileName , FileSize DESC "));
    EXPECT_FALSE(keys.MoveUp(0));
    EXPECT_FALSE(keys.MoveDown(1));
    ASSERT_TRUE(keys.MoveDown(0));
    EXPECT_EQ(keys.OrderByText(), QStringLiteral("FileSize DESC , FileName "));
    // The result tells whether anything changed: FileSize is already descending, so setting that
    // again gives false.
    EXPECT_FALSE(keys.SetDirection(0, false));
    EXPECT_TRUE(keys.SetDirection(0, true));
    EXPECT_EQ(keys.KeyLine(0), QStringLiteral("[A] FileSize label"));

    // Two keys exist and nine more are tried. Results are ignored here because a full list refuses
    // further keys; the count is checked afterwards.
    for (int c = 4; c <= 12; ++c)
        keys.Add(c, true);
    EXPECT_EQ(keys.KeyCount(), CSortKeys::kMaxKeys);
    EXPECT_FALSE(keys.CanAdd());
    EXPECT_FALSE(keys.Add(12, true));
    // The argument is a position among the keys, not a column number.
    ASSERT_TRUE(keys.Remove(9));
    EXPECT_TRUE(keys.CanAdd());

    CSortKeys hidden;
    hidden.Load(set, true);
    EXPECT_EQ(hidden.FieldList().size(), 10u);  // Secret offered; FileSize and Secret are keys
}

// The fuzz step of the saved-search and query readers over damaged copies of good files.
TEST(SearchFilesFuzzLoop, DamagedFilesAreRefusedOrReadConsistently)
{
    const QByteArray seeds[] = {
        QByteArray::fromHex("0200" "01000000" "055469746c65" "0373756e" "01010004" "055769647468" "03313030"),
        QByteArray::fromHex("0200" "02000000" "0b2a6b65792a776f7264732a" "0373656103020100" "0b2a6c6f6e672a746578742a"
                            "0178"),
        QByteArray::fromHex("0200" "11" "09736561" "09414e44204e4f5420626f6174" "08" "4f52" "09" "6265616368"),
        QByteArray::fromHex("0100" "0a" "09" "4e4f542078" "09" "414e44"),
    };
    // A fixed seed makes the same damage on each run, so a failure can be repeated.
    std::mt19937 random(20261219);
    for (const QByteArray& seed : seeds) {
        kes::fuzz::FuzzSearchFiles(seed);
        for (int round = 0; round < 3000; ++round) {
            // Each round damages a fresh copy, so changes do not pile up beyond five.
            QByteArray bytes = seed;
            const int flips = 1 + int(random() % 5);
            // Truncating can leave no bytes, and the next modulo by the size would then divide by
            // zero.
            for (int f = 0; f < flips && !bytes.isEmpty(); ++f) {
                switch (random() % 3) {
                case 0: bytes[int(random() % unsigned(bytes.size()))] = char(random()); break;
                case 1: bytes.truncate(int(random() % unsigned(bytes.size()))); break;
                // Size plus one also allows an insertion behind the last byte.
                default: bytes.insert(int(random() % unsigned(bytes.size() + 1)), char(random())); break;
                }
            }
            kes::fuzz::FuzzSearchFiles(bytes);
        }
    }
}
