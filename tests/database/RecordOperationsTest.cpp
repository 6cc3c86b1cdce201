/*
 * Adds, updates and deletes records of a collection on two database engines and checks the outcome
 * from two sides: through the record set, whose lists must follow, and by counting rows with SQL.
 * The fixture opens a collection and a set on it before each test. Tests then call the operations
 * or write rows directly by SQL, and after direct writes the set is mostly opened again to take
 * them in. Identifiers, nested transactions, batches, stopping by Esc and rollback are covered, as
 * is the way a file name goes into its column.
 */
#include "DatabaseTestSupport.h"
#include "ScriptedPump.h"

#include "app/DateTimeValue.h"
#include "database/DirectQuery.h"
#include "database/KesSet.h"
#include "database/KeywordOperations.h"
#include "database/OperationProgress.h"
#include "database/RecordOperations.h"
#include "database/Transaction.h"

#include <gtest/gtest.h>

#include <QFile>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

// A collection (optionally without KesThum and KesText) and its main record set.
class RecordOperations : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        OpenCollection(true);
    }
    void OpenCollection(bool optionalTables)
    {
        // The set works on the database through a plain pointer, so it has to go before the
        // database it points to is replaced.
        m_set.reset();
        m_db = std::make_unique<CCollectionDatabase>();
        Prepare(*m_db);
        // Both flags are set before the connection and the schema are made, since they decide
        // whether KesThum and KesText belong to this collection.
        m_db->m_bThumbTable = m_db->m_bLongTextTable = optionalTables;
        ASSERT_TRUE(m_db->Connect()) << CCollectionDatabase::LastError().toStdString();
        FieldLayout layout;
        GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
        ASSERT_TRUE(m_db->CreateSchema(layout)) << CCollectionDatabase::LastError().toStdString();
        m_set = std::make_unique<CKesSet>(m_db.get());
        ASSERT_TRUE(m_set->Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) << m_set->LastError().toStdString();
    }
    // A failed ASSERT leaves just this helper, not the test that called it; the test runs on with
    // the failure recorded.
    void Exec(const QString& sql) { ASSERT_TRUE(m_db->Execute(sql)) << sql.toStdString() << CCollectionDatabase::LastError().toStdString(); }
    int Count(const QString& sql)
    {
        // Starts at -1, so that a query that fails cannot pass for a count of 0.
        std::int32_t n = -1;
        EXPECT_TRUE(QueryNumber(m_db.get(), sql, &n)) << sql.toStdString();
        return n;
    }
    // Records 1..n with a row in every side table the collection has, two keywords and two
    // portfolio memberships each.
    void AddRecordsWithSideRows(int n, bool optionalTables)
    {
        Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'cat')"));
        Exec(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (2, 'dog')"));
        for (int id = 1; id <= n; ++id) {
            // One argument fills both places, because arg replaces each %1 in the text: record 3
            // gets the identifier 3 and the text 'r3'.
            Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) VALUES (%1, -1, 'r%1')").arg(id));
            Exec(QStringLiteral("INSERT INTO KesPath (ID, VOLUMENAME) VALUES (%1, 'disk')").arg(id));
            Exec(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, 1)").arg(id));
            Exec(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (%1, 2)").arg(id));
            Exec(QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (%1, 1, %1, 0)").arg(id));
            Exec(QStringLiteral("INSERT INTO KesP2ID (ID, PID, SEQNO, RFE) VALUES (%1, 2, %1, 0)").arg(id));
            if (optionalTables) {
                Exec(QStringLiteral("INSERT INTO KesThum (ID) VALUES (%1)").arg(id));
                Exec(QStringLiteral("INSERT INTO KesText (ID) VALUES (%1)").arg(id));
            }
        }
        // The rows went in past the set, so it is opened again to list them.
        ASSERT_TRUE(m_set->Open(OpenType::Snapshot));
    }
    // Rows that belong to records among the identifiers, over every table a record has rows in.
    int RowsOf(const QString& ids, bool optionalTables)
    {
        // A record made by AddRecordsWithSideRows counts 6 here: one row each in KesData and
        // KesPath, two keywords and two memberships. The two optional tables make it 8. They are
        // asked only when they exist, as a query on a missing table would fail.
        QStringList tables{QStringLiteral("KesData"), QStringLiteral("KesPath"), QStringLiteral("KesK2ID"), QStringLiteral("KesP2ID")};
        if (optionalTables)
            tables << QStringLiteral("KesThum") << QStringLiteral("KesText");
        int rows = 0;
        for (const QString& t : tables)
            rows += Count(QStringLiteral("SELECT COUNT(*) FROM %1 WHERE ID IN (%2)").arg(t, ids));
        return rows;
    }
    // Both ends belong to the range: Range(3, 22) holds 20 identifiers.
    std::vector<std::int32_t> Range(int from, int to)
    {
        std::vector<std::int32_t> ids;
        for (int id = from; id <= to; ++id)
            ids.push_back(id);
        return ids;
    }

    // Declared before the set, so that it is destroyed after it; the set keeps a pointer to this
    // database.
    std::unique_ptr<CCollectionDatabase> m_db;
    std::unique_ptr<CKesSet> m_set;
};

}  // namespace

TEST_P(RecordOperations, BlankRecordsTakeTheNextIdentifiersAndTheBlankValues)
{
    // The result is the identifier of the first record added, and an empty table starts at 1.
    EXPECT_EQ(AddBlankRecords(*m_set, false, 1), 1);
    for (int id : {3, 5, 7, 8, 9})
        Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (%1, -1)").arg(id));
    // Added behind the set's back: the next identifier still comes from the database.
    EXPECT_EQ(AddBlankRecords(*m_set, false, 2), 10);
    // The call before took 10 and 11, so this one gets 12. The gaps at 2, 4 and 6 are not filled:
    // the highest identifier decides, not the first free one.
    EXPECT_EQ(AddBlankRecords(*m_set, false, 1), 12);

    EXPECT_EQ(m_set->m_ID, 12) << "current on the first new record";
    EXPECT_EQ(m_set->GetIDAt(m_set->GetCount() - 1), 12);
    EXPECT_EQ(m_set->GetIDAt(m_set->GetCount() - 2), 11);
    // The full list has to grow along with the shown one, or the two would disagree about which
    // records exist.
    EXPECT_EQ(m_set->m_fullList.GetCount(), m_set->GetCount());

    ASSERT_TRUE(m_set->MoveToID(10));
    EXPECT_EQ(m_set->GetFieldText(m_set->FindColumn(QStringLiteral("TAGS"))), QStringLiteral("-1"));
    // The comparison with '' also rules out null, because in SQL a null equals nothing and the row
    // would not be counted.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData WHERE ID = 10 AND Field1 = '' AND NumField9 = 0")), 1)
        << "texts are empty, not null; numbers 0";
    EXPECT_TRUE(m_set->GetFieldDate(m_set->FindColumn(QStringLiteral("DateField11"))).IsEmptyDate());
    const CDateTimeValue created = m_set->GetFieldDate(m_set->FindSystemColumn(SYSFIELD_RECCRETIME));
    EXPECT_EQ(created.year, QDate::currentDate().year());
}

// A set shown whole in identifier order takes new records at its end without reading its
// identifiers again; a sorted one reads them again, so that they take their sorted places.
TEST_P(RecordOperations, NewRecordsTakeTheirPlacesInTheSetsOrder)
{
    for (int id = 1; id <= 3; ++id)
        Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) VALUES (%1, -1, 'r%1')").arg(id));
    ASSERT_TRUE(m_set->Open(OpenType::Snapshot));
    // Adds one and two records in turn, and next rises by the same number before i does: the calls
    // expect 4, 5, 7, 8 and so on. Twenty rounds add 10 * 1 + 10 * 2 = 30 records.
    for (int i = 0, next = 4; i < 20; next += i % 2 + 1, ++i)
        ASSERT_EQ(AddBlankRecords(*m_set, false, i % 2 + 1), next);
    ASSERT_EQ(m_set->GetCount(), 3 + 30);
    // No identifier was skipped, so position p must hold p + 1. Moving to each record also checks
    // that the list and the rows behind it still agree after the set has grown.
    for (int p = 0; p < m_set->GetCount(); ++p) {
        ASSERT_EQ(m_set->GetIDAt(p), p + 1);
        ASSERT_TRUE(m_set->MoveToID(p + 1));
        EXPECT_EQ(m_set->m_ID, p + 1);
    }
    ASSERT_TRUE(m_set->MoveToID(2));
    EXPECT_EQ(m_set->GetFieldText(m_set->FindColumn(QStringLiteral("Field1"))), QStringLiteral("r2"));

    // The new sort order takes effect with the Open that follows.
    m_set->m_strSort = QStringLiteral("Field1 DESC");
    ASSERT_TRUE(m_set->Open(OpenType::Snapshot));
    const std::int32_t id = AddBlankRecords(*m_set, false, 1);
    ASSERT_EQ(id, 34);
    // Empty texts sort after 'r3', 'r2', 'r1' in descending order, and ties go by identifier.
    EXPECT_EQ(m_set->GetIDAt(0), 3);
    EXPECT_EQ(m_set->GetIDAt(2), 1);
    EXPECT_EQ(m_set->GetIDAt(m_set->GetCount() - 1), 34);
    // The set stands on the new record although its place came from the sort order and not from
    // the order of adding.
    EXPECT_EQ(m_set->m_ID, 34);
}

// A transaction begun inside another is a save point of it: its rollback takes back only its
// own changes, its commit leaves the outer transaction to decide.
TEST_P(RecordOperations, ATransactionInsideAnotherIsASavePoint)
{
    {
        CTransaction outer(m_db->Connection());
        ASSERT_TRUE(outer.IsActive());
        Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (1, -1)"));
        {
            // This one ends without Commit, so its destructor takes back record 2 and leaves
            // record 1, written by the outer transaction, in place.
            CTransaction inner(m_db->Connection());
            ASSERT_TRUE(inner.IsActive());
            Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (2, -1)"));
        }  // rolled back
        {
            CTransaction inner(m_db->Connection());
            Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (3, -1)"));
            EXPECT_TRUE(inner.Commit());
        }
        // Counted on the same connection, which sees its own uncommitted rows: 1 and 3.
        EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData")), 2);
        EXPECT_TRUE(outer.Commit());
    }
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData WHERE ID IN (1, 3)")), 2);
    {
        CTransaction outer(m_db->Connection());
        Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (4, -1)"));
        // Its commit keeps record 5 just for the outer transaction. That one ends without Commit,
        // so 4 and 5 both vanish and the count stays at 2.
        CTransaction inner(m_db->Connection());
        Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (5, -1)"));
        EXPECT_TRUE(inner.Commit());
    }  // the outer one rolls back both
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData")), 2);
    // Every statement commits on its own again.
    Exec(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (6, -1)"));
    // A second connection sees committed rows alone. If the connection had stayed inside a
    // transaction after the nesting, record 6 would be missing here and the count would be 2
    // instead of 3.
    CCollectionDatabase other;
    Prepare(other);
    ASSERT_TRUE(other.Connect());
    std::int32_t n = -1;
    EXPECT_TRUE(QueryNumber(&other, QStringLiteral("SELECT COUNT(*) FROM KesData"), &n));
    EXPECT_EQ(n, 3);
}

TEST_P(RecordOperations, TwoSetsOnOneCollectionNeverHandOutOneIdentifierTwice)
{
    // Neither set is told of the other's additions, so a set that counted on from its own list
    // would give out 1 to 3 again.
    CKesSet other(m_db.get());
    ASSERT_TRUE(other.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    EXPECT_EQ(AddBlankRecords(*m_set, false, 3), 1);
    EXPECT_EQ(AddBlankRecords(other, false, 2), 4);
    EXPECT_EQ(AddBlankRecords(*m_set, false, 1), 6);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(DISTINCT ID) FROM KesData")), 6);

    // An identifier taken while an addition is pending is refused by the engine, never stored twice.
    std::int32_t pending = 0;
    ASSERT_TRUE(AddNewRecords(*m_set, &pending, false, 1, true));
    // The identifier is settled when the addition begins, while the row is stored only by Update.
    EXPECT_EQ(pending, 7);
    // The pending row is not in the table yet, so the highest identifier there is still 6 and the
    // other set gets 7 as well. The first to store it wins.
    EXPECT_EQ(AddBlankRecords(other, false, 1), 7);
    EXPECT_THROW(m_set->Update(), platform::odbc::Error);
    // The refused addition is still pending in the set and has to be dropped before the set is
    // used further.
    m_set->CancelUpdate();
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData WHERE ID = 7")), 1);
}

TEST_P(RecordOperations, AReadOnlySetAddsNothing)
{
    CKesSet readOnly(m_db.get());
    ASSERT_TRUE(readOnly.Open(OpenType::ForwardOnly, QStringLiteral("SELECT * FROM KesData"), platform::odbc::kReadOnly));
    // A refusal is told by -1, which no record can have as its identifier here, since they start
    // at 1.
    EXPECT_EQ(AddBlankRecords(readOnly, true, 1), -1);
    EXPECT_EQ(AddFileRecord(readOnly, 1, 1, 24, QStringLiteral("JPEG"), QStringLiteral("/tmp/x.jpg"), true), -1);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData")), 0);
}

TEST_P(RecordOperations, AFileRecordCarriesTheFilesSystemFields)
{
    // The quote would end an SQL text if it were not doubled, and the colon must not be taken for
    // a separator in the path.
    const QString path = m_dir.filePath(QStringLiteral("O'Hara 12:30.jpg"));
    QFile file(path);
    ASSERT_TRUE(file.open(QIODevice::WriteOnly));
    // The content is no image. AddFileRecord takes size, depth and type from its arguments and
    // just the file's own facts, such as the 1234 bytes, from the disk.
    file.write(QByteArray(1234, 'x'));
    file.close();

    const std::int32_t known = AddFileRecord(*m_set, 640, 480, 24, QStringLiteral("JPEG"), path, true);
    const std::int32_t deferred = AddFileRecord(*m_set, 0, 0, 0, QStringLiteral("JPEG"), path, false);
    ASSERT_EQ(known, 1);
    ASSERT_EQ(deferred, 2);
    ASSERT_TRUE(m_set->Open(OpenType::Snapshot));
    ASSERT_TRUE(m_set->MoveToID(known));
    // Reads from the record the set stands on, so each use needs the right MoveToID before it.
    auto field = [&](int sys) { return m_set->GetFieldText(m_set->FindSystemColumn(sys)); };
    EXPECT_EQ(field(SYSFIELD_FILENAME), QStringLiteral("O'Hara 12:30.jpg"));
    EXPECT_EQ(field(SYSFIELD_FILETYPE), QStringLiteral("JPEG"));
    EXPECT_EQ(field(SYSFIELD_FILESIZE), QStringLiteral("1234"));
    EXPECT_EQ(field(SYSFIELD_IMAGEWIDTH), QStringLiteral("640"));
    EXPECT_EQ(field(SYSFIELD_BITSPERPIXEL), QStringLiteral("24"));
    EXPECT_FALSE(field(SYSFIELD_FILEMODTIME).isEmpty());
    EXPECT_EQ(m_set->GetFieldText(0), QStringLiteral("-1"));
    ASSERT_TRUE(m_set->MoveToID(deferred));
    // The last argument of AddFileRecord shows in this column: true leaves -1, false gives -513,
    // which is -1 with the bit worth 512 cleared.
    EXPECT_EQ(m_set->GetFieldText(0), QStringLiteral("-513"));

    // A name longer than the column keeps its extension.
    const QString longName = QString(70, 'n') + QStringLiteral(".jpg");
    const QString longPath = m_dir.filePath(longName);
    ASSERT_TRUE(QFile(longPath).open(QIODevice::WriteOnly));
    const std::int32_t cut = AddFileRecord(*m_set, 1, 1, 24, QStringLiteral("JPEG"), longPath, true);
    ASSERT_GT(cut, 0);
    ASSERT_TRUE(m_set->Open(OpenType::Snapshot));
    ASSERT_TRUE(m_set->MoveToID(cut));
    // The name has 74 characters and is stored with 64. The cut is made in front of the extension,
    // so 60 of the 70 letters stay and the 4 characters of .jpg follow.
    EXPECT_EQ(field(SYSFIELD_FILENAME), QString(60, 'n') + QStringLiteral(".jpg"));
    ASSERT_TRUE(m_set->MoveToID(known));

    // A file the media information cannot read.
    ASSERT_TRUE(UpdateFileInfo(*m_set, known, path, false));
    ASSERT_TRUE(m_set->MoveToID(known));
    // The values given when the record was added, JPEG and 640, are overwritten and not kept when
    // the file cannot be read as an image.
    EXPECT_EQ(field(SYSFIELD_FILETYPE), QStringLiteral("????"));
    EXPECT_EQ(field(SYSFIELD_IMAGEWIDTH), QStringLiteral("0"));
    // No record has the identifier 99, so there is nothing to update.
    EXPECT_FALSE(UpdateFileInfo(*m_set, 99, path, false));
}

TEST(FileNameOfPath, IsTheTextAfterTheLastSlash)
{
    // Only the forward slash separates: a path with backslashes comes back whole, and one that
    // ends in a slash has an empty name.
    const std::pair<const char*, const char*> cases[] = {
        {"/home/me/pics/a.jpg", "a.jpg"}, {"photo.bmp", "photo.bmp"}, {"/x/12:30.jpg", "12:30.jpg"},
        {"C:\\pics\\a.jpg", "C:\\pics\\a.jpg"}, {"/a.jpg", "a.jpg"}, {"/dir/", ""},
    };
    for (const auto& [path, name] : cases)
        EXPECT_EQ(FileNameOfPath(QString::fromUtf8(path)), QString::fromUtf8(name)) << path;
}

// Deleting leaves no row of the records anywhere, with and without the optional tables, in
// batches of eight with progress; a record that reuses an identifier inherits nothing.
TEST_P(RecordOperations, DeletingLeavesNoRowsBehindInAnyTable)
{
    for (bool optionalTables : {true, false}) {
        SCOPED_TRACE(optionalTables ? "with KesThum and KesText" : "without KesThum and KesText");
        // Each pass adds records from 1 on again and therefore needs a collection of its own.
        OpenCollection(optionalTables);
        AddRecordsWithSideRows(22, optionalTables);
        std::vector<long> progress;
        // The handler writes into a vector of this pass, so it is taken out again right after the
        // deletion, before the vector goes.
        SetOperationProgressHandler([&](long current, long, bool show, const QString&) {
            if (show)
                progress.push_back(current);
        });
        EXPECT_EQ(DeleteRecords(*m_set, Range(3, 22)), 20);
        SetOperationProgressHandler({});
        // Twenty records make batches of 8, 8 and 4. Progress is told once before the first and
        // then after each one.
        EXPECT_EQ(progress, (std::vector<long>{0, 8, 16, 20}));
        EXPECT_EQ(RowsOf(QStringLiteral("3,10,22"), optionalTables), 0);
        EXPECT_EQ(RowsOf(QStringLiteral("1,2"), optionalTables), optionalTables ? 2 * 8 : 2 * 6);
        EXPECT_EQ(m_set->GetCount(), 2);

        // Records 1 and 2 are left, so the new one gets 3, which a deleted record had. Any side
        // row left behind would now belong to it.
        const std::int32_t reused = AddBlankRecords(*m_set, false, 1);
        EXPECT_EQ(reused, 3);
        QString keywords;
        GetRecordKeywords(*m_set, keywords, reused);
        EXPECT_TRUE(keywords.isEmpty());
        // A blank record has its row in KesData and none in the side tables.
        EXPECT_EQ(RowsOf(QString::number(reused), optionalTables), 1);
        EXPECT_TRUE(m_boxes.empty());
    }
}

TEST_P(RecordOperations, EscStopsAfterTheBatchThatRuns)
{
    AddRecordsWithSideRows(20, true);
    // Esc comes at the first call of the pump. The batch of eight is complete by then and stays
    // deleted; 12 of the 20 records remain.
    Pump().EscAt(1);
    EXPECT_EQ(DeleteRecords(*m_set, Range(1, 20)), 8);
    // The application object lives as long as the process, so Esc must be switched off for the
    // tests that follow.
    Pump().EscAt(0);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData")), 12);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesK2ID WHERE ID <= 8")), 0);
}

// A batch the engine refuses half-way is undone whole, reported once and not counted.
TEST_P(RecordOperations, AFailingBatchIsRolledBackAndNotCounted)
{
    AddRecordsWithSideRows(10, true);
    // The trigger refuses record 5 in KesP2ID, in the middle of the first batch of 1 to 8. SQLite
    // takes the body inside the trigger, PostgreSQL needs a function for it. That function returns
    // OLD for the other rows, because a null from a BEFORE trigger would silently skip their
    // deletion.
    if (GetParam() == Engine::SQLite) {
        Exec(QStringLiteral("CREATE TRIGGER KeepFive BEFORE DELETE ON KesP2ID WHEN OLD.ID = 5 "
                            "BEGIN SELECT RAISE(ABORT, 'record 5 is kept'); END"));
    } else {
        Exec(QStringLiteral("CREATE FUNCTION keep_five() RETURNS trigger AS $$ BEGIN IF OLD.id = 5 THEN "
                            "RAISE EXCEPTION 'record 5 is kept'; END IF; RETURN OLD; END $$ LANGUAGE plpgsql"));
        Exec(QStringLiteral("CREATE TRIGGER keepfive BEFORE DELETE ON KesP2ID FOR EACH ROW EXECUTE FUNCTION keep_five()"));
    }
    // The failure does not end the run: the second batch, 9 and 10, is still deleted and makes up
    // the whole count.
    EXPECT_EQ(DeleteRecords(*m_set, Range(1, 10)), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData WHERE ID <= 8")), 8) << "the first batch is undone";
    // Rows of tables other than the one that refused must come back too, which shows that the
    // batch is one transaction.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesPath WHERE ID <= 8")), 8);
    EXPECT_EQ(RowsOf(QStringLiteral("9,10"), true), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QStringLiteral("record 5 is kept")));
    EXPECT_EQ(m_set->GetCount(), 8);
}

TEST_P(RecordOperations, DetachingFromAPortfolioRemovesOnlyItsRows)
{
    AddRecordsWithSideRows(4, true);
    CKesSet portfolio(m_db.get());
    // With a portfolio set, DeleteRecords takes the records out of that portfolio instead of
    // deleting them. It is set before Open, so that the set lists the members.
    portfolio.m_lPortfolioID = 1;
    ASSERT_TRUE(portfolio.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    ASSERT_EQ(portfolio.GetCount(), 4);
    EXPECT_EQ(DeleteRecords(portfolio, {2, 3}), 2);
    EXPECT_EQ(portfolio.GetCount(), 2);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesP2ID WHERE PID = 1")), 2);
    // The same records stay in portfolio 2.
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesP2ID WHERE PID = 2")), 4);
    EXPECT_EQ(Count(QStringLiteral("SELECT COUNT(*) FROM KesData")), 4);
}

// Runs each TEST_P above once per engine, so an expectation has to hold on both unless the test
// asks GetParam.
INSTANTIATE_TEST_SUITE_P(Engines, RecordOperations, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
