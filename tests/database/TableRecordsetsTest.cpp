/*
 * Runs the record sets of a collection against SQLite and PostgreSQL. A test puts rows in through
 * a set or with plain SQL, then opens another set on the same table and compares what comes back,
 * so a value has to survive the trip through the driver in both directions. Where a set builds its
 * own statement, the SQL text is compared as well. The later tests drop tables or clear flags on
 * the database to tell the sets that quietly stay closed from those that throw.
 */
#include "DatabaseTestSupport.h"

#include "database/Info.h"
#include "database/K2D.h"
#include "database/Keywords.h"
#include "database/LongTextSet.h"
#include "database/P2D.h"
#include "database/PathSet.h"
#include "database/PortfolioSet.h"
#include "database/ThumbSet.h"

#include <gtest/gtest.h>

using namespace kes::test;
using platform::odbc::OpenType;

namespace {

// The sets take a raw pointer to the collection. They are locals of the tests, so they are gone
// before the fixture releases m_db.
class TableRecordsets : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_db = NewCollection();
        ASSERT_TRUE(m_db && m_db->IsOpen());
    }
    // ASSERT_TRUE leaves just this helper when a statement fails; the calling test runs on with
    // the failure recorded.
    void Exec(const char* sql) { ASSERT_TRUE(m_db->Execute(QLatin1String(sql))) << sql << CCollectionDatabase::LastError().toStdString(); }

    std::unique_ptr<CCollectionDatabase> m_db;
};

// Bytes no text column would keep: NULs, high bytes, and more than one read of the driver.
QByteArray Binary(int size)
{
    QByteArray b(size, '\0');
    // 7 and 256 share no factor, so 256 bytes in a row hold each value once: index 36 gives 252,
    // index 37 gives 259 % 256 = 3.
    for (int i = 0; i < size; ++i)
        b[i] = char((i * 7) % 256);
    return b;
}

}  // namespace

TEST_P(TableRecordsets, InfoRowsAreWrittenAndFoundByKindIdentifierAndName)
{
    {
        // The block closes the writing set, so the rows below are read by a set that never held
        // them in memory.
        CInfo info(m_db.get());
        ASSERT_NO_THROW(info.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo")));
        ASSERT_TRUE(info.CanAppend());
        for (int kind : {KIND_COLLECTION_NAME, KIND_COLLECTION_INFO}) {
            info.AddNew();
            info.m_ID = 0;
            info.m_KIND = kind;
            info.m_DATA = 0;
            info.SetTextValue(kind == KIND_COLLECTION_NAME ? QStringLiteral("Trip to Łódź 'n' back") : QStringLiteral("info"));
            EXPECT_TRUE(info.Update());
        }
    }
    CInfo info(m_db.get());
    ASSERT_NO_THROW(info.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesInfo WHERE KIND = %1").arg(KIND_COLLECTION_NAME)));
    ASSERT_FALSE(info.IsEOF());
    EXPECT_EQ(info.GetTextValue(), QStringLiteral("Trip to Łódź 'n' back"));
    EXPECT_EQ(info.m_ID, 0);
    // Zero is a stored value here and must not come back as null.
    EXPECT_FALSE(info.IsFieldNull(&info.m_ID));

    // Two edits of one row in one set: the second must still find the row.
    for (const char* text : {"first", "second"}) {
        info.Edit();
        info.SetTextValue(QLatin1String(text));
        // Goes from 0 to 1 to 2 over the two edits; the sorted set below checks the 2.
        info.m_DATA += 1;
        EXPECT_TRUE(info.Update());
    }
    info.Edit();
    EXPECT_FALSE(info.Update());  // nothing changed

    // A set opened without a statement builds its own and takes m_strSort into it, so the sort is
    // set before Open. The info row comes first although it was added second.
    CInfo all(m_db.get());
    all.m_strSort = QStringLiteral("KIND");
    ASSERT_NO_THROW(all.Open());
    ASSERT_EQ(all.GetRecordCount(), 2);
    EXPECT_EQ(all.m_KIND, KIND_COLLECTION_INFO);
    EXPECT_EQ(all.GetTextValue(), QStringLiteral("info"));
    all.MoveNext();
    EXPECT_EQ(all.GetTextValue(), QStringLiteral("second"));
    EXPECT_EQ(all.m_DATA, 2);
    // Deleting keeps the cursor on the dead row: IsDeleted reports it, MoveNext steps past it to
    // the end, and Requery is what brings the count down to 1.
    all.Delete();
    EXPECT_TRUE(all.IsDeleted());
    all.MoveNext();
    EXPECT_TRUE(all.IsEOF());
    all.Requery();
    EXPECT_EQ(all.GetRecordCount(), 1);
    EXPECT_EQ(all.m_KIND, KIND_COLLECTION_INFO);
}

TEST_P(TableRecordsets, KeywordsByIdentifierTextAndStatement)
{
    Exec("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'Zebra')");
    Exec("INSERT INTO KesKeys (KID, KEYWORD) VALUES (2, 'Bob''s')");
    Exec("INSERT INTO KesKeys (KID, KEYWORD) VALUES (3, 'apple')");

    CKeywords all(m_db.get(), 0);
    ASSERT_TRUE(all.IsOpen());
    EXPECT_EQ(all.GetRecordCount(), 3);
    // The two spaces after BY are part of the text the set builds, and the comparison is exact.
    EXPECT_TRUE(all.GetSQL().endsWith(QLatin1String("ORDER BY  KEYWORD")));

    CKeywords byText(m_db.get(), QStringLiteral("Bob's"));
    ASSERT_FALSE(byText.IsEOF());
    EXPECT_EQ(byText.m_KID, 2);
    EXPECT_TRUE(byText.GetSQL().contains(QLatin1String("'Bob''s'")));

    // With its quotes doubled the whole text is one literal that matches no keyword. Left as they
    // are, the quotes would end the literal early and the OR would match all three rows.
    CKeywords injected(m_db.get(), QStringLiteral("x' OR '1'='1"));
    EXPECT_TRUE(injected.IsEOF());

    CKeywords byId(m_db.get(), 3);
    ASSERT_FALSE(byId.IsEOF());
    byId.Edit();
    byId.m_KEYWORD = QStringLiteral("Apple");
    EXPECT_TRUE(byId.Update());
    // A key that is already in use makes Update throw, unlike an edit without changes, which
    // returns false. CancelUpdate then drops the pending row.
    byId.AddNew();
    byId.m_KID = 1;  // taken
    byId.m_KEYWORD = QStringLiteral("Other");
    EXPECT_THROW(byId.Update(), platform::odbc::Error);
    byId.CancelUpdate();

    // KID > 1 leaves rows 2 and 3. The read-only option is what turns CanUpdate off.
    CKeywords statement(m_db.get(), QStringLiteral("SELECT KID, KEYWORD FROM KesKeys WHERE KID > 1"), platform::odbc::kReadOnly,
                        OpenType::ForwardOnly);
    EXPECT_EQ(statement.GetRecordCount(), 2);
    EXPECT_FALSE(statement.CanUpdate());
    EXPECT_THROW(CKeywords(m_db.get(), QStringLiteral("SELECT KID, KEYWORD FROM NoSuchTable"), 0u, OpenType::Snapshot),
                 platform::odbc::Error);
}

TEST_P(TableRecordsets, KeywordLinksInTheirThreeForms)
{
    Exec("INSERT INTO KesKeys (KID, KEYWORD) VALUES (3, 'sea')");
    Exec("INSERT INTO KesKeys (KID, KEYWORD) VALUES (7, 'beach')");
    Exec("INSERT INTO KesKeys (KID, KEYWORD) VALUES (9, 'dunes')");
    // ID 5 gets the keywords 7, 3 and 9 and ID 6 gets 7, which yields the counts 3, 2, 1 and 4 in
    // the table below.
    for (const char* link : {"(5, 7)", "(5, 3)", "(6, 7)", "(5, 9)"})
        m_db->Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES %1").arg(QLatin1String(link)));

    // A zero for either number leaves that column out of the WHERE clause; two zeros select the
    // whole table.
    const struct {
        int id, kid;
        const char* sql;
        int rows;
    } cases[] = {
        {5, 0, "SELECT ID, KID FROM KesK2ID WHERE ID = 5", 3},
        {0, 7, "SELECT ID, KID FROM KesK2ID WHERE KID = 7", 2},
        {5, 7, "SELECT ID, KID FROM KesK2ID WHERE KID = 7 AND ID = 5", 1},
        {0, 0, "SELECT ID, KID FROM KesK2ID", 4},
    };
    for (const auto& c : cases) {
        CK2D set(m_db.get(), c.id, c.kid);
        ASSERT_TRUE(set.IsOpen()) << c.sql;
        EXPECT_EQ(set.GetSQL().toStdString(), std::string(c.sql) + " ORDER BY  ID");
        EXPECT_EQ(set.GetRecordCount(), c.rows) << c.sql;
    }

    // Without a keyword number the set also reads the keyword text and is read-only. The expected
    // order is alphabetical: insertion order would give beach, sea, dunes, and KID order sea,
    // beach, dunes.
    CK2D joined(m_db.get(), 5);
    QStringList words;
    for (; !joined.IsEOF(); joined.MoveNext())
        words << joined.m_KEYWORD;
    EXPECT_EQ(words.join(QLatin1Char(',')), QStringLiteral("beach,dunes,sea"));
    EXPECT_FALSE(joined.CanUpdate());

    CK2D some(m_db.get(), 5, std::vector<std::int32_t>{3, 9});
    EXPECT_EQ(some.GetSQL().toStdString(), "SELECT ID, KID FROM KesK2ID WHERE ID = 5 AND KID In(3,9)");
    EXPECT_EQ(some.GetRecordCount(), 2);
    // Removes one of the two selected links and leaves the others of ID 5 alone, so the count at
    // the end falls from 3 to 2.
    some.Delete();  // by its key (ID, KID)
    // An empty list selects nothing; it must not widen to all links of ID 5.
    CK2D none(m_db.get(), 5, std::vector<std::int32_t>{});
    EXPECT_TRUE(none.IsOpen());
    EXPECT_EQ(none.GetRecordCount(), 0);
    EXPECT_EQ(CK2D(m_db.get(), 5, 0).GetRecordCount(), 2);
}

TEST_P(TableRecordsets, ThumbnailsAndLongTextsKeepTheirBytes)
{
    const QByteArray thumb = Binary(70000);
    {
        CThumbSet set(m_db.get(), 4, true);
        ASSERT_TRUE(set.IsOpen());
        EXPECT_TRUE(set.IsEOF());
        set.AddNew();
        set.m_ID = 4;
        ASSERT_TRUE(set.SetLongBinary(&set.m_THUMBDATA, thumb.constData(), thumb.size()));
        EXPECT_TRUE(set.Update());
    }
    CThumbSet read(m_db.get(), 4, true);
    ASSERT_FALSE(read.IsEOF());
    EXPECT_EQ(read.m_THUMBDATA, thumb);
    // With false as the last argument the set still finds the row but leaves the bytes unread,
    // which is enough to ask whether a thumbnail exists.
    CThumbSet exists(m_db.get(), 4, false);
    EXPECT_FALSE(exists.IsEOF());
    EXPECT_TRUE(exists.m_THUMBDATA.isEmpty());

    // The text has 18 characters; the explicit length of 19 keeps the trailing NUL, which a length
    // taken from the C string would lose.
    const QByteArray text = QByteArray("Ein Strand am Meer\0", 19);
    {
        CLongTextSet set(m_db.get(), 4, true);
        set.AddNew();
        set.m_ID = 4;
        set.SetLongBinary(&set.m_DESCTEXT, text.constData(), text.size());
        EXPECT_TRUE(set.Update());
    }
    CLongTextSet desc(m_db.get(), 4, true);
    ASSERT_FALSE(desc.IsEOF());
    EXPECT_EQ(desc.m_DESCTEXT, text);
    desc.Edit();
    // A null pointer with length 0 stores a null rather than an empty value.
    desc.SetLongBinary(&desc.m_DESCTEXT, nullptr, 0);
    EXPECT_TRUE(desc.Update());
    CLongTextSet emptied(m_db.get(), 4, true);
    EXPECT_TRUE(emptied.IsFieldNull(&emptied.m_DESCTEXT));

    // One object is reused for several tables: number 100 is refused, 0 opens, and 1 fails because
    // its table does not exist. The failed open also leaves the set closed, although it was open
    // on table 0 just before.
    CLongTextSetX x(m_db.get());
    x.SetTable(100);
    EXPECT_FALSE(x.OpenRecord());
    x.SetTable(0);
    EXPECT_TRUE(x.OpenRecord());  // the table test
    x.m_ID = 4;
    EXPECT_TRUE(x.OpenRecord());
    EXPECT_FALSE(x.IsEOF());
    x.SetTable(1);
    EXPECT_FALSE(x.OpenRecord());  // no KesLT01
    EXPECT_FALSE(x.IsOpen());
}

TEST_P(TableRecordsets, PathsAreFoundByTheirLocation)
{
    // The apostrophe, semicolon and percent sign can all upset a statement put together from text,
    // and ü takes two bytes in UTF-8.
    const QString location = QStringLiteral("/media/Ann's disk/Fotos/Tür & Tor; 100%.jpg");
    {
        CPathSet set(m_db.get(), 12, true);
        set.AddNew();
        set.m_ID = 12;
        set.m_VOLUMENAME = QStringLiteral("Ann's disk");
        // The location is stored as UTF-8 bytes, so readers have to decode it with fromUtf8, as
        // the check below does.
        const QByteArray bytes = location.toUtf8();
        set.SetLongBinary(&set.m_LOCATION, bytes.constData(), bytes.size());
        EXPECT_TRUE(set.Update());
    }
    CPathSet found(m_db.get(), location);
    ASSERT_TRUE(found.IsOpen());
    ASSERT_FALSE(found.IsEOF());
    EXPECT_EQ(found.m_ID, 12);
    EXPECT_EQ(found.m_VOLUMENAME, QStringLiteral("Ann's disk"));
    EXPECT_EQ(QString::fromUtf8(found.m_LOCATION), location);
    EXPECT_TRUE(CPathSet(m_db.get(), QStringLiteral("/media/other.jpg")).IsEOF());

    CPathSet byId(m_db.get(), 12, false);
    ASSERT_FALSE(byId.IsEOF());
    byId.Delete();
    EXPECT_TRUE(CPathSet(m_db.get(), location).IsEOF());
}

TEST_P(TableRecordsets, PortfoliosAndTheirOrder)
{
    CPortfolioSet folios(m_db.get());
    folios.m_strSort = QStringLiteral("PORTFOLIO");
    ASSERT_TRUE(folios.Open());
    for (auto [pid, name] : {std::pair{1, "Summer"}, std::pair{2, "Autumn's best"}}) {
        folios.AddNew();
        folios.m_PID = pid;
        folios.m_PORTFOLIO = QLatin1String(name);
        EXPECT_TRUE(folios.Update());
    }
    // The rows were added as Summer, then Autumn's best; the sort takes effect when the statement
    // runs again.
    folios.Requery();
    EXPECT_EQ(folios.m_PORTFOLIO, QStringLiteral("Autumn's best"));

    {
        // -1 as the image number selects all entries of portfolio 1.
        CP2D order(m_db.get(), 1, -1);
        ASSERT_NO_THROW(order.Open());
        // Added out of sequence on purpose: sorted by SEQNO 1, 2, 3 the images read 10, 30, 20.
        for (auto [id, seq] : {std::pair{30, 2}, std::pair{10, 1}, std::pair{20, 3}}) {
            order.AddNew();
            order.m_ID = id;
            order.m_PID = 1;
            order.m_SEQNO = seq;
            order.m_RFE = 0;
            EXPECT_TRUE(order.Update());
        }
    }
    CP2D order(m_db.get(), 1, -1);
    ASSERT_NO_THROW(order.Open());
    std::vector<int> ids;
    for (; !order.IsEOF(); order.MoveNext())
        ids.push_back(order.m_ID);
    EXPECT_EQ(ids, (std::vector<int>{10, 30, 20}));
    EXPECT_FALSE(order.IsFieldNull(&order.m_RFE));

    CP2D one(m_db.get(), 1, 20);
    ASSERT_NO_THROW(one.Open());
    ASSERT_EQ(one.GetRecordCount(), 1);
    one.Edit();
    // 0 sorts before the 1 of image 10, so image 20 moves from last to first.
    one.m_SEQNO = 0;
    EXPECT_TRUE(one.Update());
    CP2D again(m_db.get(), 1, -1);
    again.Open();
    EXPECT_EQ(again.m_ID, 20);
    EXPECT_EQ(again.GetSQL().toStdString(), "SELECT ID, PID, SEQNO, RFE FROM KesP2ID WHERE PID = 1 ORDER BY SEQNO");

    // For a missing table this Open returns false instead of throwing.
    m_db->Execute(QStringLiteral("DROP TABLE KesFols"));
    CPortfolioSet missing(m_db.get());
    EXPECT_FALSE(missing.Open());
    EXPECT_FALSE(missing.IsOpen());
}

TEST_P(TableRecordsets, SetsOfAbsentTablesStayClosed)
{
    // The flags alone keep these two sets closed; their tables are not dropped.
    m_db->m_bThumbTable = false;
    m_db->m_bLongTextTable = false;
    CThumbSet thumb(m_db.get(), 1, true);
    EXPECT_FALSE(thumb.IsTableEnabled());
    EXPECT_FALSE(thumb.IsOpen());
    CLongTextSet text(m_db.get(), 1, true);
    EXPECT_FALSE(text.IsOpen());
    m_db->Execute(QStringLiteral("DROP TABLE KesPath"));
    EXPECT_FALSE(CPathSet(m_db.get(), 1, true).IsOpen());
    m_db->Execute(QStringLiteral("DROP TABLE KesKeys"));
    // Opening by number stays closed without the table, while opening by text throws, so callers
    // of the text form need a handler.
    EXPECT_FALSE(CKeywords(m_db.get(), 0).IsOpen());
    EXPECT_THROW(CKeywords(m_db.get(), QStringLiteral("x")), platform::odbc::Error);
}

// On the shared engine every record set has a connection of its own.
TEST_P(TableRecordsets, ServerModeGivesEachSetItsOwnConnection)
{
    // Both sets are open at the same time, otherwise equal connections would prove nothing.
    CKeywords a(m_db.get(), 0);
    CKeywords b(m_db.get(), 0);
    ASSERT_TRUE(a.IsOpen() && b.IsOpen());
    if (GetParam() == Engine::PostgreSQL) {
        EXPECT_TRUE(m_db->m_bServerMode);
        EXPECT_NE(a.GetConnection(), b.GetConnection());
        EXPECT_NE(a.GetConnection(), &m_db->Connection());
    } else {
        EXPECT_FALSE(m_db->m_bServerMode);
        EXPECT_EQ(a.GetConnection(), &m_db->Connection());
    }
}

// Each TEST_P above runs once per engine, and GetParam tells which one is in use.
INSTANTIATE_TEST_SUITE_P(Engines, TableRecordsets, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

