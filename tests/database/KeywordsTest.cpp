/*
 * Drives the keyword functions through a record set and checks them by their return values and by
 * plain queries on KesKeys and KesK2ID. A keyword is a row with a KID, and a link is a pair of
 * record and KID. The functions make, find, rename and delete keywords, link them to records and
 * narrow the visible list by groups of keywords. Many expected KIDs follow from the order in which
 * a test makes its keywords.
 */
#include "DatabaseTestSupport.h"
#include "ScriptedPump.h"

#include "database/DirectQuery.h"
#include "database/KesSet.h"
#include "database/KeywordOperations.h"

#include <gtest/gtest.h>

#include <QListWidget>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

class Keywords : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_db = NewCollection();
        ASSERT_TRUE(m_db && m_db->IsOpen());
        for (int id = 1; id <= 6; ++id)
            Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, -1)").arg(id));
        m_set = std::make_unique<CKesSet>(m_db.get());
        ASSERT_TRUE(m_set->Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    }
    void Exec(const QString& sql) { ASSERT_TRUE(m_db->Execute(sql)) << sql.toStdString() << CCollectionDatabase::LastError().toStdString(); }
    // Starts at -1, so that a query that fails cannot pass for a count of 0.
    int Count(const QString& sql)
    {
        std::int32_t n = -1;
        EXPECT_TRUE(QueryNumber(m_db.get(), sql, &n)) << sql.toStdString();
        return n;
    }
    std::vector<std::int32_t> Links(std::int32_t id)
    {
        std::vector<std::int32_t> kids;
        EXPECT_TRUE(QueryIdentifiers(m_db.get(), QStringLiteral("SELECT KID FROM KesK2ID WHERE ID = %1 ORDER BY KID").arg(id), &kids));
        return kids;
    }
    std::vector<std::int32_t> Visible()
    {
        return m_set->m_visibleList.Values();
    }

    // Declared before the set and therefore destroyed after it; the set was given the plain
    // pointer.
    std::unique_ptr<CCollectionDatabase> m_db;
    std::unique_ptr<CKesSet> m_set;
};

}  // namespace

TEST_P(Keywords, AreFoundIgnoringCaseAndMadeWithTheNextIdentifier)
{
    std::int32_t kid = 0;
    ASSERT_TRUE(GetOrCreateKeyword(*m_set, QStringLiteral("Sunset"), &kid));
    EXPECT_EQ(kid, 1);
    ASSERT_TRUE(GetOrCreateKeyword(*m_set, QStringLiteral("Bob's"), &kid));
    EXPECT_EQ(kid, 2);
    EXPECT_EQ(FindKeyword(*m_set, QStringLiteral("Bob's")), 2);
    EXPECT_EQ(FindKeyword(*m_set, QStringLiteral("' OR ''='")), 0);

    ASSERT_TRUE(GetOrCreateKeyword(*m_set, QStringLiteral("SUNSET"), &kid));
    EXPECT_EQ(kid, 1) << "one keyword, whatever its case";
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesKeys")), 2);
    // Where both spellings exist, the exact one wins.
    Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (9, 'SUNSET')"));
    EXPECT_EQ(FindKeyword(*m_set, QStringLiteral("SUNSET")), 9);
    EXPECT_EQ(FindKeyword(*m_set, QStringLiteral("sunset")), 1);

    // A second record set on the collection, and a keyword added behind both: no KID twice.
    CKesSet other(m_db.get());
    // The next KID is one above the highest, 9 + 1 = 10, and not the number of keywords plus one.
    // It must not be remembered per set: m_set has to go on with 11 after this set took 10.
    ASSERT_TRUE(GetOrCreateKeyword(other, QStringLiteral("a"), &kid));
    EXPECT_EQ(kid, 10);
    ASSERT_TRUE(GetOrCreateKeyword(*m_set, QStringLiteral("b"), &kid));
    EXPECT_EQ(kid, 11);
}

TEST_P(Keywords, LinksAreAddedOnceAndRemoved)
{
    // In the empty table these get KIDs 1 to 9, so that k7 has KID 7 and so on below.
    for (const char* k : {"k1", "k2", "k3", "k4", "k5", "k6", "k7", "k8", "k9"})
        ASSERT_TRUE(GetOrCreateKeyword(*m_set, QLatin1String(k)));
    ASSERT_TRUE(AddKeywordToRecord(*m_set, 1, 9));
    EXPECT_FALSE(AddKeywordToRecord(*m_set, 1, 9)) << "the link exists";
    EXPECT_FALSE(AddKeywordToRecord(*m_set, 0, 9));

    // The list is also the answer: 5 and 7 were linked and stay, while the repeated 5 and the 9
    // linked before are overwritten with -1.
    std::vector<std::int32_t> kids{5, 7, 5, 9};
    EXPECT_TRUE(AddKeywordsToRecord(*m_set, 1, kids));
    EXPECT_EQ(kids, (std::vector<std::int32_t>{5, 7, -1, -1}));
    EXPECT_EQ(Links(1), (std::vector<std::int32_t>{5, 7, 9}));

    QString text;
    GetRecordKeywords(*m_set, text, 1);
    EXPECT_EQ(text, QStringLiteral("k5\tk7\tk9\t"));

    EXPECT_FALSE(RemoveKeywordFromRecord(*m_set, QStringLiteral("nothing"), 1));
    // k1 exists but is not linked to record 1, which gives false just as an unknown keyword does.
    EXPECT_FALSE(RemoveKeywordFromRecord(*m_set, QStringLiteral("k1"), 1));
    EXPECT_TRUE(RemoveKeywordFromRecord(*m_set, QStringLiteral("K7"), 1));
    EXPECT_EQ(Links(1), (std::vector<std::int32_t>{5, 9}));
}

TEST_P(Keywords, AreRenamedListedAndDeletedWithTheirLinks)
{
    for (const char* k : {"zebra", "Apple", "mango"})
        ASSERT_TRUE(GetOrCreateKeyword(*m_set, QLatin1String(k)));
    ASSERT_TRUE(AddKeywordToRecord(*m_set, 2, 3));
    ASSERT_TRUE(AddKeywordToRecord(*m_set, 4, 3));
    ASSERT_TRUE(AddKeywordToRecord(*m_set, 4, 1));

    // Renaming to the present name gives false, as does a KID that has no row.
    EXPECT_FALSE(RenameKeyword(*m_set, 3, QStringLiteral("mango")));
    EXPECT_FALSE(RenameKeyword(*m_set, 42, QStringLiteral("x")));
    EXPECT_TRUE(RenameKeyword(*m_set, 3, QStringLiteral("Mango's")));

    QStringList all;
    EnumAllKeywords(*m_set, [&all](const QString& k) { all << k; });
    EXPECT_EQ(all, (QStringList{QStringLiteral("Apple"), QStringLiteral("Mango's"), QStringLiteral("zebra")}));
    QListWidget list;
    FillAllKeywordsList(*m_set, &list);
    ASSERT_EQ(list.count(), 3);
    EXPECT_EQ(list.item(1)->data(Qt::UserRole).toInt(), 3);

    EXPECT_FALSE(DeleteKeyword(*m_set, QStringLiteral("pear")));
    EXPECT_TRUE(DeleteKeyword(*m_set, QStringLiteral("mango's")));
    // The link rows must go with the keyword; record 4 keeps its other link, to zebra with KID 1.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesK2ID WHERE KID = 3")), 0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesKeys")), 2);
    EXPECT_EQ(Links(4), (std::vector<std::int32_t>{1}));
}

TEST_P(Keywords, GroupsNarrowTheVisibleList)
{
    // Record: its keywords. 1: 3 4, 2: 3, 3: 7, 4: 3 4 7, 5: none, 6: 4.
    const std::pair<int, int> links[] = {{1, 3}, {1, 4}, {2, 3}, {3, 7}, {4, 3}, {4, 4}, {4, 7}, {6, 4}};
    for (const auto& [id, kid] : links)
        Exec(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, %2)").arg(id).arg(kid));
    struct Case {
        KeywordQuery query;
        std::vector<std::int32_t> kept;
    };
    // Within a group each condition must hold, a negative number asking for the keyword to be
    // absent; the results of the groups are joined. So {3, 4} gives 1 and 4, {7} gives 3 and 4,
    // together 1, 3, 4. A group without conditions passes every record, a query without groups
    // passes none.
    const Case cases[] = {
        {{{-3}}, {3, 5, 6}},
        {{{3, 4}, {7}}, {1, 3, 4}},
        {{{3, -4}}, {2}},
        {{{}}, {1, 2, 3, 4, 5, 6}},
        {{}, {}},
        {{{-3, -4, -7}}, {5}},
    };
    for (const Case& c : cases) {
        m_set->ClearSearch();
        EXPECT_EQ(KeywordGroupsToIDs(*m_set, c.query), !c.kept.empty());
        EXPECT_EQ(Visible(), c.kept);
    }
    // A narrowed list is never widened again.
    m_set->ClearSearch();
    CRecordIDList some;
    for (int id : {2, 5, 6})
        some.Add(id);
    m_set->IntersectVisible(some);
    // By itself the query gives 1, 3, 4, 5, 6; cut with the visible 2, 5, 6 it leaves 5 and 6.
    EXPECT_TRUE(KeywordGroupsToIDs(*m_set, {{4}, {-3}}));
    EXPECT_EQ(Visible(), (std::vector<std::int32_t>{5, 6}));
}

TEST_P(Keywords, CreatingManyStopsOnEscAndKeepsWhatWasMade)
{
    Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (4, 'Old')"));
    QMap<QString, std::int32_t> map{{QStringLiteral("a"), 0}, {QStringLiteral("b"), 0}, {QStringLiteral("old"), 0},
                                     {QStringLiteral("c"), 0}};
    Pump().EscAt(3);  // before the third entry: "c" (map order a, b, c, old)
    EXPECT_FALSE(CreateKeywords(*m_set, map));
    Pump().EscAt(0);
    EXPECT_EQ(map.value(QStringLiteral("a")), 5);
    EXPECT_EQ(map.value(QStringLiteral("b")), 6);
    // The work stopped before c, and old comes after c in the map, yet it has its KID: existing
    // keywords are looked up before new ones are made.
    EXPECT_EQ(map.value(QStringLiteral("old")), 4) << "an existing keyword, found ignoring case";
    EXPECT_LT(map.value(QStringLiteral("c")), 1);
    // The same map can be passed again: a and b are not made twice, and c gets the next KID, 7.
    EXPECT_TRUE(CreateKeywords(*m_set, map));
    EXPECT_EQ(map.value(QStringLiteral("c")), 7);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesKeys")), 4);
}

INSTANTIATE_TEST_SUITE_P(Engines, Keywords, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
