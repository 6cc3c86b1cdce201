// Portfolios (made, listed, renamed, deleted, reordered) and copying records between two
// collections: batches, the mapping asked once, conversions, what a copy carries, and that a
// copy happens whole, up to Esc, or not at all.

#include "DatabaseTestSupport.h"
#include "ScriptedPump.h"
#include "tests/support/PostgresServer.h"

#include "app/DateTimeValue.h"
#include "database/CopyRecords.h"
#include "database/DirectQuery.h"
#include "database/KesSet.h"
#include "database/PortfolioOperations.h"

#include "platform/framework/FormatMessage.h"

#include <gtest/gtest.h>

#include <QDateTime>

#include <algorithm>

using namespace kes::test;
using platform::framework::LoadResourceString;
using platform::odbc::OpenType;
using Ids = std::vector<std::int32_t>;

namespace {

// Every statement of a test on one database, failing the test when one is refused.
void Exec(CCollectionDatabase& db, const QString& sql)
{
    // A fatal assertion leaves only this helper. The test is marked as failed, but its body runs
    // on after the call.
    ASSERT_TRUE(db.Execute(sql)) << sql.toStdString() << ": " << CCollectionDatabase::LastError().toStdString();
}

Ids Query(CCollectionDatabase& db, const QString& sql)
{
    Ids ids;
    // Serves for any query with one integer column, such as SEQNO or TAGS, and keeps the order of
    // the rows. A refused query fails the test without ending it.
    EXPECT_TRUE(QueryIdentifiers(&db, sql, &ids)) << sql.toStdString();
    return ids;
}

// The collection "here" (records 1..7) and, for the copies, a second collection "there".
class CopyTest : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_here = std::make_unique<CCollectionDatabase>();
        m_there = std::make_unique<CCollectionDatabase>();
        Prepare(*m_here, QStringLiteral("here.db"));
        Prepare(*m_there, QStringLiteral("there.db"));
        if (GetParam() == Engine::PostgreSQL) {
            // The other collection in a database of its own on the same server.
            QString error;
            const QString database = PostgresServer::Shared(&error)->NewDatabase(&error);
            ASSERT_FALSE(database.isEmpty()) << error.toStdString();
            // Replaces what Prepare set up, and so has to come before Connect. With the same
            // database on both sides, a copy would read from and write to the same tables.
            m_there->m_strConnectAttributes = PostgresServer::Shared()->ConnectItems(QStringLiteral("postgres"), database);
        }
        FieldLayout layout;
        GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
        // Both collections get the same layout, so ByName finds a partner for each column.
        for (CCollectionDatabase* db : {m_here.get(), m_there.get()}) {
            ASSERT_TRUE(db->Connect()) << CCollectionDatabase::LastError().toStdString();
            ASSERT_TRUE(db->CreateSchema(layout)) << CCollectionDatabase::LastError().toStdString();
        }
        m_set = std::make_unique<CKesSet>(m_here.get());
        // The pump is shared between tests. EscAt(0) means that no Esc comes, and an old callback
        // could reach into a fixture that is gone, so both are reset here and in TearDown.
        Pump().EscAt(0);
        Pump().m_onPump = nullptr;
    }
    void TearDown() override
    {
        Pump().m_onPump = nullptr;
        Pump().EscAt(0);
        // The set holds a plain pointer to m_here, so it goes before the database does.
        m_set.reset();
        m_here.reset();
        m_there.reset();
        EngineTest::TearDown();
    }
    void OpenSet(std::int32_t pid = -1)
    {
        // The portfolio is read by Open, so it must be set first; -1 stands for the whole
        // collection.
        m_set->m_lPortfolioID = pid;
        ASSERT_TRUE(m_set->Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << m_set->LastError().toStdString();
    }
    // Source records 1..n: Field1 "r<id>", NumField9 id * 10, TAGS 90 + id, a location, a
    // thumbnail, a description, and the keywords "sea" (all) and "sky" (even records).
    void FillSource(int n)
    {
        // The identifiers 5 and 6 differ from those the words have in the destination, 1 and 2, so
        // a copy that carried the numbers over instead of looking up the words would be noticed.
        Exec(*m_there, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (5, 'sea')"));
        Exec(*m_there, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (6, 'sky')"));
        CKesSet source(m_there.get());
        ASSERT_TRUE(source.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
        for (int id = 1; id <= n; ++id) {
            // Record 3, for example, gets TAGS 93, Field1 "r3" and NumField9 30. The file time
            // lies far back, so a copied value can be told from the time of the copy.
            Exec(*m_there, QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, NumField9, FileModTime) "
                                          "VALUES (%1, %2, 'r%1', %3, {ts '2001-02-03 04:05:06'})").arg(id).arg(90 + id).arg(id * 10));
            ASSERT_TRUE(source.WritePath(id, QStringLiteral("/pics/%1.jpg").arg(id), QStringLiteral("disk")));
            // 9 is the length of the text without its closing zero.
            ASSERT_TRUE(source.WriteThumbnail(id, "JPEGBYTES", 9));
            ASSERT_TRUE(source.WriteLongText(id, 0, QStringLiteral("text %1").arg(id)));
            Exec(*m_there, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, 5)").arg(id));
            if (id % 2 == 0)
                Exec(*m_there, QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, 6)").arg(id));
        }
        // "sea" exists here under another identifier.
        Exec(*m_here, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sea')"));
    }
    // Pairs columns of equal names (ignoring case), leaving out `skip`; counts its calls.
    FieldMapper ByName(const QStringList& skip = {QStringLiteral("FileModTime")})
    {
        // `skip` is captured by value: the default argument is a temporary that is gone by the
        // time the mapper runs. `this` is needed for the counter, so the mapper must not outlive
        // the fixture.
        return [this, skip](const std::vector<const CColumnInfo*>& sources, const std::vector<const CColumnInfo*>& destinations,
                            ColumnMap& map) {
            ++m_nMappings;
            for (size_t s = 0; s < sources.size(); ++s)
                for (size_t d = 0; d < destinations.size(); ++d)
                    if (sources[s]->m_strName.compare(destinations[d]->m_strName, Qt::CaseInsensitive) == 0
                        && !skip.contains(sources[s]->m_strName, Qt::CaseInsensitive))
                        map.push_back(std::uint32_t(s) | std::uint32_t(d) << 16);
            return true;
        };
    }
    bool Copy(const Ids& ids, Ids& out, const FieldMapper& mapper)
    {
        // True comes back even when the mapping is cancelled, Esc is pressed or a record is
        // refused, so the tests judge a copy by `out`, by the tables and by the boxes. `out`
        // receives the new identifiers in this collection and loses what it held before.
        return CopyRecordsFrom(*m_set, {}, m_there.get(), ids, out, mapper);
    }
    // Every table a copy writes, as it stands.
    std::vector<Ids> Tables()
    {
        std::vector<Ids> rows;
        // A keyword link is folded into one number, ID * 100 + KID: record 4 with keyword 2 reads
        // 402. This stays unambiguous while the keyword identifiers are below 100.
        for (const char* sql : {"SELECT ID FROM KesData ORDER BY ID", "SELECT ID FROM KesPath ORDER BY ID",
                                "SELECT ID FROM KesThum ORDER BY ID", "SELECT ID FROM KesText ORDER BY ID",
                                "SELECT ID * 100 + KID FROM KesK2ID ORDER BY ID, KID", "SELECT KID FROM KesKeys ORDER BY KID"})
            rows.push_back(Query(*m_here, QString::fromLatin1(sql)));
        return rows;
    }
    QStringList BoxTexts() const
    {
        QStringList texts;
        for (const auto& box : m_boxes)
            texts << box.text;
        return texts;
    }

    std::unique_ptr<CCollectionDatabase> m_here;
    std::unique_ptr<CCollectionDatabase> m_there;
    std::unique_ptr<CKesSet> m_set;
    int m_nMappings = 0;
};

// Both ends are included; a last number below the first gives an empty list.
Ids Range(int first, int last)
{
    Ids ids;
    for (int id = first; id <= last; ++id)
        ids.push_back(id);
    return ids;
}

}  // namespace

// ---- portfolios ---------------------------------------------------------------------------------

TEST_P(CopyTest, PortfoliosAreMadeListedRenamedAndDeletedByTheirIdentifier)
{
    for (int id = 1; id <= 7; ++id)
        Exec(*m_here, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, -1)").arg(id));
    OpenSet();
    // Record 2 is given twice and entered once, at its first place, so the sequence runs 0, 1, 2
    // without a gap.
    EXPECT_EQ(CreatePortfolio(*m_set, QStringLiteral("Trip"), {5, 2, 7, 2}), 1);
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1 ORDER BY SEQNO")), (Ids{5, 2, 7}));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT SEQNO FROM KesP2ID WHERE PID = 1 ORDER BY SEQNO")), (Ids{0, 1, 2}));
    // Names may repeat: each portfolio keeps its own identifier.
    EXPECT_EQ(CreatePortfolio(*m_set, QStringLiteral("Trip"), {}), 2);
    EXPECT_EQ(CreatePortfolio(*m_set, QStringLiteral("Album"), {1}), 3);

    QStringList names;
    Ids pids;
    ASSERT_TRUE(ListPortfolios(*m_set, names, pids));
    EXPECT_EQ(names, (QStringList{QStringLiteral("Album"), QStringLiteral("Trip"), QStringLiteral("Trip")}));
    // The list is sorted by name, which puts portfolio 3 first; the two equal names follow in the
    // order of their identifiers.
    EXPECT_EQ(pids, (Ids{3, 1, 2}));

    EXPECT_TRUE(RenamePortfolio(*m_set, 2, QStringLiteral("Trip 2")));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT PID FROM KesFols WHERE PORTFOLIO = 'Trip'")), Ids{1});
    EXPECT_TRUE(DeletePortfolio(*m_set, 1));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT PID FROM KesFols ORDER BY PID")), (Ids{2, 3}));
    // Deleting portfolio 1 takes its three member rows along. Portfolio 2 has no members, so the
    // single row of portfolio 3 remains.
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT PID FROM KesP2ID")), Ids{3});
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesData")).size(), 7u);  // the records stay
    // An unknown identifier is answered with false and no message box.
    EXPECT_FALSE(RenamePortfolio(*m_set, 9, QStringLiteral("none")));
    EXPECT_FALSE(DeletePortfolio(*m_set, 9));
    EXPECT_TRUE(m_boxes.empty());

    // A member row that cannot be written leaves nothing of the new portfolio behind.
    Exec(*m_here, QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (6, 4, 0, 0)"));
    EXPECT_EQ(CreatePortfolio(*m_set, QStringLiteral("Half"), {1, 6}), 0);
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_PORTFOLIO_NOT_CREATED)});
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT PID FROM KesFols ORDER BY PID")), (Ids{2, 3}));
}

TEST_P(CopyTest, MovesPutTheRecordsTogetherBeforeTheTarget)
{
    struct Case {
        int target;
        Ids order;
    };
    // The target is a position in the list before the move. Target 1 is record 11, so 14 and 15 go
    // in front of it; 99 lies past the end and puts them last.
    for (const Case& c : {Case{1, {10, 14, 15, 11, 12, 13, 16, 17}}, Case{99, {10, 11, 12, 13, 16, 17, 14, 15}}}) {
        SCOPED_TRACE(c.target);
        // The first case has changed the order and used the identifiers, so both tables are
        // emptied before the same rows go in again.
        Exec(*m_here, QStringLiteral("DELETE FROM KesData"));
        Exec(*m_here, QStringLiteral("DELETE FROM KesP2ID"));
        for (int i = 0; i < 8; ++i) {
            Exec(*m_here, QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, -1)").arg(10 + i));
            Exec(*m_here, QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (%1, 1, %2, 0)").arg(10 + i).arg(i));
        }
        OpenSet(1);
        // Proves that the set follows SEQNO before anything moves: position 4 holds record 14.
        ASSERT_EQ(m_set->GetIDAt(4), 14);
        EXPECT_TRUE(MoveInPortfolio(*m_set, {14, 15}, c.target));
        EXPECT_EQ(m_set->m_visibleList.Values(), c.order);
        EXPECT_EQ(m_set->m_fullList.Values(), c.order);
        EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesP2ID WHERE PID = 1 ORDER BY SEQNO")), c.order);
        // A move numbers the rows afresh from 0 to 7, leaving neither gaps nor repeats.
        EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT SEQNO FROM KesP2ID WHERE PID = 1 ORDER BY SEQNO")), Range(0, 7));
    }
}

// ---- copying ------------------------------------------------------------------------------------

TEST_P(CopyTest, TenRecordsGoInTwoBatchesWithEverythingTheyCarry)
{
    FillSource(10);
    OpenSet();
    Ids out;
    // Two seconds of slack, because the stored time is compared in whole seconds while the clock
    // also has milliseconds.
    const QDateTime before = QDateTime::currentDateTime().addSecs(-2);
    ASSERT_TRUE(Copy(Range(1, 10), out, ByName()));
    // A batch holds eight records, so ten need two, yet the mapper is asked once for the whole
    // copy.
    EXPECT_EQ(m_nMappings, 1);
    // The destination was empty, so its new identifiers start at 1 and happen to equal those of
    // the source.
    EXPECT_EQ(out, Range(1, 10));
    EXPECT_TRUE(m_boxes.empty()) << BoxTexts().join('\n').toStdString();
    EXPECT_EQ(m_set->GetCount(), 10);

    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT TAGS FROM KesData ORDER BY ID")), Range(91, 100));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT NumField9 FROM KesData WHERE ID = 3")), Ids{30});
    ASSERT_TRUE(m_set->MoveToID(4));
    EXPECT_EQ(m_set->GetFieldText(m_set->FindColumn(QStringLiteral("Field1"))), QStringLiteral("r4"));
    // FileModTime was left out of the map: it is the time of the copy.
    const CDateTimeValue modified = m_set->GetFieldDate(m_set->FindSystemColumn(SYSFIELD_FILEMODTIME));
    EXPECT_GE(QDateTime(QDate(modified.year, modified.month, modified.day), QTime(modified.hour, modified.minute, modified.second)), before);

    QString location, volume, text;
    ASSERT_TRUE(m_set->ReadPath(7, location, volume));
    EXPECT_EQ(location, QStringLiteral("/pics/7.jpg"));
    EXPECT_EQ(volume, QStringLiteral("disk"));
    ASSERT_TRUE(m_set->ReadLongText(7, 0, text));
    EXPECT_EQ(text, QStringLiteral("text 7"));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesThum ORDER BY ID")), Range(1, 10));
    // "sea" is found here as 1; "sky" is made here (2) and linked to the even records.
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT KID FROM KesKeys WHERE KEYWORD = 'sky'")), Ids{2});
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesK2ID WHERE KID = 1 ORDER BY ID")), Range(1, 10));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesK2ID WHERE KID = 2 ORDER BY ID")), (Ids{2, 4, 6, 8, 10}));

    // A second copy follows the highest identifier and needs its own mapping.
    ASSERT_TRUE(Copy({2}, out, ByName()));
    // Source record 2 becomes 11 here, one above the highest identifier in use, which was 10.
    EXPECT_EQ(out, Ids{11});
    EXPECT_EQ(m_nMappings, 2);
}

TEST_P(CopyTest, CancellingTheMappingOrEscKeepsOnlyWholeBatches)
{
    FillSource(10);
    OpenSet();
    // Not wholly empty: KesKeys already holds "sea", so the comparison also shows that this
    // keyword survives the cancelled copy.
    const std::vector<Ids> empty = Tables();
    Ids out;
    EXPECT_TRUE(Copy(Range(1, 10), out, [](auto&, auto&, ColumnMap&) { return false; }));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(Tables(), empty);  // the keyword "sky", made before the mapping, is gone as well
    EXPECT_TRUE(m_boxes.empty());

    // Esc during the second batch: the first eight stay, the ninth goes back.
    Pump().EscAt(11);
    EXPECT_TRUE(Copy(Range(1, 10), out, ByName()));
    // Esc is no error. The finished batch of eight is kept and listed in `out`, what the second
    // batch had begun is undone, and no box appears.
    EXPECT_EQ(out, Range(1, 8));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesData ORDER BY ID")), Range(1, 8));
    EXPECT_EQ(Query(*m_here, QStringLiteral("SELECT ID FROM KesThum ORDER BY ID")), Range(1, 8));
    EXPECT_EQ(m_set->GetCount(), 8);
    EXPECT_TRUE(m_boxes.empty());
}

TEST_P(CopyTest, AFailureMidwayLeavesEveryTableAsItWas)
{
    FillSource(10);
    OpenSet();
    struct Case {
        const char* name;
        std::function<void()> arrange;
        unsigned message;  // 0: the engine's refusal
    };
    const bool sqlite = GetParam() == Engine::SQLite;
    // The cases build on one another: the second and third first clear away the fault planted
    // before them. The last closes the source for good, so a further case would have to stand
    // before it.
    const std::vector<Case> cases{
        {"a record refused", [&] {
             // Source record 3 carries NumField9 = 30, so the refusal falls inside the first
             // batch. In SQLite, ABORT undoes the failing statement alone and leaves the
             // transaction open, so the rows written before it go away only if the copy rolls them
             // back.
             Exec(*m_here, sqlite ? QStringLiteral("CREATE TRIGGER refuse BEFORE INSERT ON KesData WHEN NEW.NumField9 = 30 "
                                                   "BEGIN SELECT RAISE(ABORT, 'refused'); END")
                                  : QStringLiteral("ALTER TABLE KesData ADD CONSTRAINT refuse CHECK (NumField9 <> 30)"));
         }, 0},
        {"a thumbnail refused", [&] {
             Exec(*m_here, sqlite ? QStringLiteral("DROP TRIGGER refuse") : QStringLiteral("ALTER TABLE KesData DROP CONSTRAINT refuse"));
             // The tenth record would get identifier 10, whose thumbnail row is already there. By
             // then the first batch is through, and still nothing may stay: unlike Esc, a failure
             // takes back the finished batches as well.
             Exec(*m_here, QStringLiteral("INSERT INTO KesThum (ID) VALUES (10)"));  // left by an old fault
         }, 0},
        {"the source lost in the second batch", [&] {
             Exec(*m_here, QStringLiteral("DELETE FROM KesThum"));
             // Call 9 of the pump comes after the first batch, so the source disappears between
             // work already done and work still to do. The keywords of the second batch are then
             // the first thing that cannot be read.
             Pump().m_onPump = [&](int call) {
                 if (call == 9)
                     m_there->Close();
             };
         }, IDS_COPY_KEYWORDS_NOT_READ},
    };
    for (const Case& c : cases) {
        SCOPED_TRACE(c.name);
        c.arrange();
        // Taken after arrange, because the planted thumbnail row belongs to the state that has to
        // be found again.
        const std::vector<Ids> before = Tables();
        m_boxes.clear();
        Pump().EscAt(0);
        Ids out;
        EXPECT_TRUE(Copy(Range(1, 10), out, ByName()));
        EXPECT_TRUE(out.empty());
        EXPECT_EQ(Tables(), before);
        ASSERT_EQ(m_boxes.size(), 1u) << BoxTexts().join('\n').toStdString();
        // With 0 the text is the engine's own and differs between engines, so only the number of
        // boxes is checked.
        if (c.message) {
            EXPECT_EQ(m_boxes[0].text, LoadResourceString(c.message));
        }
        EXPECT_EQ(m_set->GetCount(), 0);
    }
}

TEST_P(CopyTest, ValuesConvertByTheTableOfTypes)
{
    FillSource(2);
    OpenSet();
    CKesSet source(m_there.get());
    ASSERT_TRUE(source.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    // These mappers ignore the lists they are handed and pack column numbers found in the two
    // sets. That works because a position in the lists equals the column number in the set.
    const auto column = [](CKesSet& set, const char* name) { return set.FindColumn(QLatin1String(name)); };
    // A number into text is written in decimal; text into a number is refused.
    FieldMapper numberToText = [&](auto&, auto&, ColumnMap& map) {
        map.push_back(std::uint32_t(column(source, "NumField9")) | std::uint32_t(column(*m_set, "Field2")) << 16);
        map.push_back(std::uint32_t(column(source, "DateField11")) | std::uint32_t(column(*m_set, "Field3")) << 16);
        return true;
    };
    Ids out;
    // Source record 2 has NumField9 = 20, which arrives as the text "20". FillSource leaves
    // DateField11 unset. Both sets must stay open while the mapper runs.
    ASSERT_TRUE(Copy({2}, out, numberToText));
    ASSERT_EQ(out, Ids{1});
    ASSERT_TRUE(m_set->MoveToID(1));
    EXPECT_EQ(m_set->GetFieldText(column(*m_set, "Field2")), QStringLiteral("20"));
    EXPECT_EQ(m_set->GetFieldText(column(*m_set, "Field3")), QString());  // an empty date keeps the text empty
    EXPECT_TRUE(m_boxes.empty());

    FieldMapper textToNumber = [&](auto&, auto&, ColumnMap& map) {
        map.push_back(std::uint32_t(column(source, "Field1")) | std::uint32_t(column(*m_set, "NumField10")) << 16);
        return true;
    };
    const std::vector<Ids> before = Tables();
    // "r1" is not a number, so the copy is refused as a whole. The record copied earlier in this
    // test stays, as the comparison with `before` shows.
    EXPECT_TRUE(Copy({1, 2}, out, textToNumber));
    EXPECT_TRUE(out.empty());
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_VALUE_NOT_CONVERTED)});
    EXPECT_EQ(Tables(), before);

    // A map that pairs nothing is refused with its own message.
    m_boxes.clear();
    // Returning true with an empty map differs from cancelling, which returns false and shows no
    // box.
    EXPECT_TRUE(Copy({1}, out, [](auto&, auto&, ColumnMap&) { return true; }));
    EXPECT_EQ(BoxTexts(), QStringList{LoadResourceString(IDS_FIELD_MAP_EMPTY)});
}

// Runs each CopyTest case once per engine; EngineName supplies the ending of the test name.
INSTANTIATE_TEST_SUITE_P(Engines, CopyTest, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
