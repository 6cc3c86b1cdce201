/*
 * Runs the ODBC wrapper against real engines: a temporary SQLite file in the data tests, and a
 * shared PostgreSQL server as well for the block reading test. Connection opens the database and
 * runs plain SQL, Statement sends parameters and reads single columns, and the two Recordset
 * subclasses bind columns to members that are refilled as the current row moves. The last test
 * covers the installer and the list of data sources instead. The sandbox's ini path has to be set
 * before the driver manager first reads its configuration, which a static initialiser takes care
 * of.
 */
#include "platform/odbc/Connection.h"

#include "tests/support/OdbcSandbox.h"
#include "tests/support/PostgresServer.h"
#include "platform/odbc/Environment.h"
#include "platform/odbc/Installer.h"
#include "platform/odbc/Recordset.h"
#include "platform/odbc/Statement.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

#include <sql.h>
#include <sqlext.h>
#include <QTemporaryDir>

using namespace platform::odbc;

namespace {

// Drivers and user data sources in temporary files, set before the driver manager reads them.
[[maybe_unused]] const bool g_ready = (kes::test::OdbcSandboxUserIni(), true);

// A table with a key and one without, over a fresh SQLite file.
class People : public Recordset {
public:
    // With `keyed` the ID column is named as the key of the update table; without it, rows have to
    // be found by the row identity.
    explicit People(Connection* c, bool keyed) : Recordset(c)
    {
        BindLong(QStringLiteral("ID"), &m_ID);
        // The limit of 8 is shorter than the names the test writes, so a name read back is visibly
        // cut.
        BindText(QStringLiteral("NAME"), &m_NAME, 8);
        BindTimestamp(QStringLiteral("BORN"), &m_BORN);
        BindLongBinary(QStringLiteral("DATA"), &m_DATA);
        if (keyed)
            SetUpdateTable(QStringLiteral("People"), {QStringLiteral("ID")});
        else
            SetUpdateTable(QStringLiteral("People"));
        // SQLite gives an ordinary table a hidden rowid, and last_insert_rowid() returns the one
        // made by the connection's latest insert, so a new row can be found again without a key.
        SetRowIdentity({QStringLiteral("rowid"), QStringLiteral("rowid = ?"), QString(), QStringLiteral("SELECT last_insert_rowid()")});
    }
    std::int32_t m_ID = 0;
    QString m_NAME;
    Timestamp m_BORN;
    QByteArray m_DATA;

protected:
    QString GetDefaultSQL() const override { return QStringLiteral("People"); }
};

// The same columns of Wide, bound with bytes of any length (read row by row) or without
// (read many rows per fetch).
class WideRows : public Recordset {
public:
    WideRows(Connection* c, bool withBytes) : Recordset(c)
    {
        BindLong(QStringLiteral("ID"), &m_ID);
        BindText(QStringLiteral("NAME"), &m_NAME, 5);
        BindTimestamp(QStringLiteral("BORN"), &m_BORN);
        BindBool(QStringLiteral("FLAG"), &m_FLAG);
        BindLong(QStringLiteral("N"), &m_N);
        if (withBytes)
            BindLongBinary(QStringLiteral("NOTE"), &m_NOTE);
    }
    std::int32_t m_ID = 0;
    QString m_NAME;
    Timestamp m_BORN;
    bool m_FLAG = false;
    std::int32_t m_N = 0;
    QByteArray m_NOTE;

protected:
    // The order is fixed because the test walks two recordsets side by side and expects row n to
    // hold ID n.
    QString GetDefaultSQL() const override { return QStringLiteral("SELECT * FROM Wide ORDER BY ID"); }
};

}  // namespace

// Reading many rows per fetch gives what reading row by row gives: nulls, texts cut to their
// limit (also inside multi-byte characters), dates, yes/no values and numbers, over results of
// several blocks, on both engines.
TEST(Odbc, RowsReadInBlocksEqualRowsReadOneByOne)
{
    QTemporaryDir dir;
    QString error;
    kes::test::PostgresServer* server = kes::test::PostgresServer::Shared(&error);
    ASSERT_TRUE(server) << error.toStdString();
    const QString connects[] = {QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(dir.filePath(QStringLiteral("t.db"))),
                                server->ConnectItems()};
    for (const QString& connect : connects) {
        SCOPED_TRACE(connect.toStdString());
        Connection c;
        ASSERT_TRUE(c.Open(connect)) << c.LastError().toStdString();
        const bool postgres = c.DbmsName() == QLatin1String("PostgreSQL");
        // The PostgreSQL server is shared, so a Wide table may remain from a run that stopped
        // early; the SQLite file is new each time.
        c.Execute(QStringLiteral("DROP TABLE IF EXISTS Wide"));
        ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE Wide (ID INTEGER, NAME VARCHAR(40), BORN TIMESTAMP, FLAG %1, N INTEGER, NOTE %2)")
                                  .arg(postgres ? QStringLiteral("BOOLEAN") : QStringLiteral("BIT"),
                                       postgres ? QStringLiteral("BYTEA") : QStringLiteral("BLOB"))));
        // Puts the 2500 inserts into one transaction, which spares a commit per row. They are
        // committed explicitly before autocommit is switched on again.
        ASSERT_TRUE(c.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_OFF));
        Statement insert(c);
        const int rows = 2500;
        // The name's conditions are tried in order, so a row that fits several takes the first: 91
        // is divisible by 7 and 13 and gets a null name, not the euro signs.
        for (int id = 1; id <= rows; ++id) {
            // Some texts are longer in bytes than a cell holds for the limit.
            const QString name = id % 7 == 0    ? QString()
                                 : id % 13 == 0 ? QString(20, QChar(0x20AC)) + QString::number(id)
                                 // a mark that joins the last character of the limit to one after it
                                 : id % 17 == 0 ? QStringLiteral("𝄞𝄞𝄞𝄞𝄞\U000E0100 and more")
                                                : QStringLiteral("%1ßüñ€𝄞x").arg(id);
            // The null patterns use the different divisors 7, 5, 3 and 11, so nulls fall in
            // changing combinations; row 1155 has all four at once. The day stays within 1 to 28,
            // valid for February.
            std::vector<Param> values{{std::int32_t(id)},
                                      {id % 7 == 0 ? Value() : Value(name)},
                                      {id % 5 == 0 ? Value() : Value(Timestamp{2001, 2, std::uint16_t(1 + id % 28), 4, 5, 6, 0})},
                                      {id % 3 == 0 ? Value() : Value(id % 2 == 0)},
                                      {id % 11 == 0 ? Value() : Value(std::int32_t(-id * 3))},
                                      {Value(QByteArray("n"))}};
            ASSERT_TRUE(insert.Execute(QStringLiteral("INSERT INTO Wide VALUES (?, ?, ?, ?, ?, ?)"), values))
                << insert.LastError().toStdString();
        }
        ASSERT_TRUE(SQL_SUCCEEDED(SQLEndTran(SQL_HANDLE_DBC, c.Handle(), SQL_COMMIT)));
        ASSERT_TRUE(c.SetAttribute(SQL_ATTR_AUTOCOMMIT, SQL_AUTOCOMMIT_ON));

        WideRows byRow(&c, true), inBlocks(&c, false);
        byRow.Open(OpenType::ForwardOnly);
        inBlocks.Open(OpenType::Snapshot);
        ASSERT_EQ(inBlocks.GetRecordCount(), rows);
        ASSERT_EQ(byRow.GetRecordCount(), rows);
        // Both recordsets must advance together, as each comparison assumes they stand on the same
        // ID.
        for (int id = 1; id <= rows; ++id, byRow.MoveNext(), inBlocks.MoveNext()) {
            ASSERT_EQ(inBlocks.m_ID, id);
            ASSERT_EQ(inBlocks.m_NAME, byRow.m_NAME) << id;
            ASSERT_EQ(inBlocks.IsFieldNull(&inBlocks.m_NAME), byRow.IsFieldNull(&byRow.m_NAME)) << id;
            ASSERT_EQ(inBlocks.m_BORN, byRow.m_BORN) << id;
            // Nulls of BORN and N are checked against the rule that wrote them, not only against
            // the other recordset, so a mistake shared by both ways of reading would still show.
            ASSERT_EQ(inBlocks.IsFieldNull(&inBlocks.m_BORN), id % 5 == 0) << id;
            ASSERT_EQ(inBlocks.m_FLAG, byRow.m_FLAG) << id;
            ASSERT_EQ(inBlocks.IsFieldNull(&inBlocks.m_FLAG), byRow.IsFieldNull(&byRow.m_FLAG)) << id;
            ASSERT_EQ(inBlocks.m_N, byRow.m_N) << id;
            ASSERT_EQ(inBlocks.IsFieldNull(&inBlocks.m_N), id % 11 == 0) << id;
        }
        // Positions count from zero, so 3 is the row with ID 4. Its name is cut after five
        // characters, and its flag is true because 4 is even and not divisible by 3.
        inBlocks.SetAbsolutePosition(3);
        EXPECT_EQ(inBlocks.m_NAME, QStringLiteral("4ßüñ€"));
        EXPECT_TRUE(inBlocks.m_FLAG);
        EXPECT_FALSE(inBlocks.IsFieldNull(&inBlocks.m_FLAG));
        inBlocks.SetAbsolutePosition(12);
        EXPECT_EQ(inBlocks.m_NAME, QString(5, QChar(0x20AC)));
        // Row 17 has five clefs, the fifth joined to a mark just past the limit. Cutting between
        // them would split one visible character, so only four clefs remain. Each takes two UTF-16
        // units, so the limit does not count those.
        inBlocks.SetAbsolutePosition(16);
        EXPECT_EQ(inBlocks.m_NAME, QStringLiteral("𝄞𝄞𝄞𝄞"));
        c.Execute(QStringLiteral("DROP TABLE Wide"));
    }
}

// Writes one row of values and one of nulls through parameters, then reads the columns back one at
// a time with GetData and compares them with what was sent.
TEST(Odbc, ParametersAndLongDataRoundTrip)
{
    QTemporaryDir dir;
    Connection c;
    ASSERT_TRUE(c.Open(QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(dir.filePath(QStringLiteral("t.db")))))
        << c.LastError().toStdString();
    EXPECT_EQ(c.DbmsName(), QStringLiteral("SQLite"));
    ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE T (N INTEGER, S TEXT, B BLOB, D TIMESTAMP)")));

    // The quotes would end an SQL literal if the text were pasted into the statement; as a
    // parameter it must arrive unchanged, along with the non-ASCII letters and its great length.
    const QString text = QStringLiteral("Grüße, 'quoted' — ") + QString(40000, QLatin1Char('x'));
    // Nearly all bytes are zero, so the value survives only if its length is carried along and no
    // zero is taken for an end.
    QByteArray bytes(50000, '\0');
    bytes[1] = '\xff';
    const Timestamp when{1999, 12, 31, 23, 59, 58, 0};
    Statement insert(c);
    ASSERT_TRUE(insert.Execute(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?)"),
                               {{std::int32_t(-7)}, {text}, {bytes}, {when}}))
        << insert.LastError().toStdString();
    ASSERT_TRUE(insert.Execute(QStringLiteral("INSERT INTO T VALUES (?, ?, ?, ?)"), {{}, {}, {}, {}}));

    Statement select(c);
    // SQLite sorts null below every number, so descending order puts the row with -7 first and the
    // row of nulls second.
    ASSERT_TRUE(select.ExecDirect(QStringLiteral("SELECT N, S, B, D FROM T ORDER BY N DESC")));
    bool end = false;
    ASSERT_TRUE(select.Fetch(&end));
    Value n, s, b, d;
    // Columns are read from left to right, since ODBC drivers need not support SQLGetData in
    // another order.
    ASSERT_TRUE(select.GetData(1, ReadAs::Long, &n) && select.GetData(2, ReadAs::Text, &s) && select.GetData(3, ReadAs::Binary, &b)
                && select.GetData(4, ReadAs::Timestamp, &d));
    EXPECT_EQ(std::get<std::int32_t>(n), -7);
    EXPECT_EQ(std::get<QString>(s), text);
    EXPECT_EQ(std::get<QByteArray>(b), bytes);
    EXPECT_EQ(std::get<Timestamp>(d), when);
    ASSERT_TRUE(select.Fetch(&end));
    ASSERT_TRUE(select.GetData(2, ReadAs::Text, &s));
    EXPECT_TRUE(IsNull(s));
    // Fetch returns false at the end of the rows too; the flag set to true tells this apart from
    // an error.
    EXPECT_FALSE(select.Fetch(&end));
    EXPECT_TRUE(end);

    EXPECT_FALSE(c.Execute(QStringLiteral("SELECT * FROM Missing")));
    EXPECT_TRUE(c.LastError().contains(QLatin1String("Missing")));
}

// Runs the same adds, edits and delete twice, once with ID as the key and once without a key, and
// expects the same table afterwards.
TEST(Odbc, RecordsetWritesByKeyOrByRowIdentity)
{
    QTemporaryDir dir;
    Connection c;
    ASSERT_TRUE(c.Open(QStringLiteral("DRIVER={SQLite3};Database=%1;").arg(dir.filePath(QStringLiteral("t.db")))));
    ASSERT_TRUE(c.Execute(QStringLiteral("CREATE TABLE People (ID INTEGER, NAME VARCHAR(20), BORN TIMESTAMP, DATA BLOB)")));
    for (bool keyed : {true, false}) {
        ASSERT_TRUE(c.Execute(QStringLiteral("DELETE FROM People")));
        People p(&c, keyed);
        p.Open();
        EXPECT_TRUE(p.IsBOF() && p.IsEOF());
        for (int id : {1, 2}) {
            p.AddNew();
            p.m_ID = id;
            p.m_NAME = QStringLiteral("Person number %1").arg(id);
            EXPECT_TRUE(p.Update());
        }
        // Reads the table again, so the count and the names below come from the database and not
        // from the values just assigned.
        p.Requery();
        ASSERT_EQ(p.GetRecordCount(), 2);
        EXPECT_EQ(p.m_NAME, QStringLiteral("Person n"));  // read with the bound limit
        EXPECT_TRUE(p.IsFieldNull(&p.m_BORN));
        p.MoveNext();
        p.Edit();
        // The row must be looked up by its old ID 2 while 20 is written. The second edit then
        // works only if the recordset has taken over 20 as the key.
        p.m_ID = 20;  // the key itself changes
        p.m_BORN = {2001, 2, 3, 4, 5, 6, 0};
        EXPECT_TRUE(p.Update());
        p.Edit();
        // The explicit length keeps the leading zero byte, which would otherwise end the string at
        // once.
        p.m_DATA = QByteArray("\0\1", 2);
        EXPECT_TRUE(p.Update());
        // Deletes the row with ID 1, the first one, so stepping back from there reaches the
        // beginning. Only the row with ID 20 is left.
        p.MoveFirst();
        p.Delete();
        p.MovePrev();
        EXPECT_TRUE(p.IsBOF());

        // A second recordset shows what was really stored, independent of the members and rows
        // held by the first.
        People check(&c, keyed);
        check.Open();
        ASSERT_EQ(check.GetRecordCount(), 1) << keyed;
        EXPECT_EQ(check.m_ID, 20);
        EXPECT_EQ(check.m_BORN, (Timestamp{2001, 2, 3, 4, 5, 6, 0}));
        EXPECT_EQ(check.m_DATA, QByteArray("\0\1", 2));
    }
}

TEST(Odbc, UserDataSourcesAreWrittenForTheirOwnerOnly)
{
    QString error;
    ASSERT_TRUE(installer::WriteUserDataSource(QStringLiteral("Mine"), QStringLiteral("SQLite3"),
                                               {{QStringLiteral("Timeout"), QStringLiteral("100")}}, &error))
        << error.toStdString();
    EXPECT_EQ(installer::UserDataSourceDriver(QStringLiteral("Mine")), QStringLiteral("SQLite3"));
    // Masks out the owner's read and write bits; whatever remains would be access for group or
    // others, or an execute bit, and must be empty.
    EXPECT_EQ(QFile::permissions(kes::test::OdbcSandboxUserIni()) & ~(QFile::ReadOwner | QFile::WriteOwner | QFile::ReadUser | QFile::WriteUser),
              QFile::Permissions());
    std::vector<DataSourceInfo> sources;
    ASSERT_TRUE(Environment::Shared().DataSources(&sources, &error));
    // Expects exactly one source, so another test that leaves a data source in the same ini file
    // would make this fail.
    ASSERT_EQ(sources.size(), 1u);
    EXPECT_EQ(sources[0].name, QStringLiteral("Mine"));
    EXPECT_EQ(sources[0].driver, QStringLiteral("SQLite3"));
    // Source names become section headers in square brackets in the ini file, so a name with
    // brackets of its own has to be refused.
    EXPECT_FALSE(installer::WriteUserDataSource(QStringLiteral("Bad[Name]"), QStringLiteral("SQLite3"), {}));
    EXPECT_TRUE(installer::InstalledDrivers().contains(QStringLiteral("SQLite3")));
}
