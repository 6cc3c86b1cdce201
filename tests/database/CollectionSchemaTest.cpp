/*
 * Checks the SQL text from which a collection is built, and then the tables that come out of it.
 * The first tests compare strings and need no engine: system columns, fixed layouts, long text
 * table names, type words per dialect, quoting and dates. The SchemaOnEngine tests create a
 * collection on SQLite and on PostgreSQL and look at it through plain ODBC statements on its
 * connection, so they see names and refusals as the engine gives them, not as the record set
 * presents them.
 */
#include "DatabaseTestSupport.h"

#include "database/CollectionSchema.h"
#include "database/SqlDialect.h"

#include "platform/odbc/Statement.h"

#include <gtest/gtest.h>

using namespace kes::test;

namespace {

// The result columns of a query, as the engine names them.
QStringList ColumnNames(CCollectionDatabase& db, const QString& sql)
{
    platform::odbc::Statement s(db.Connection());
    // A refused query comes back as a single entry holding the engine's error, so a failed
    // comparison shows the reason.
    if (!s.ExecDirect(sql))
        return {QStringLiteral("<failed: %1>").arg(s.LastError())};
    QStringList names;
    // ODBC numbers result columns from 1, not from 0.
    for (int i = 1; i <= s.ColumnCount(); ++i) {
        platform::odbc::ColumnDescription d;
        s.Describe(i, &d);
        names << d.name;
    }
    return names;
}

bool Opens(CCollectionDatabase& db, const QString& table)
{
    platform::odbc::Statement s(db.Connection());
    // The condition is false for every row, so nothing is fetched and success depends on whether
    // the table can be read. The name goes into the text as it is.
    return s.ExecDirect(QStringLiteral("SELECT * FROM %1 WHERE 1 = 0").arg(table));
}

}  // namespace

TEST(CollectionSchema, SystemFieldTableGivesTheColumnText)
{
    EXPECT_EQ(SystemColumnsSql().toStdString(),
              "FileSize LONG, ImageWidth LONG, ImageHeight LONG, BitsPerPixel LONG, FileName TEXT(64), FileCreator TEXT(16), "
              "FileType TEXT(32), VolumeName TEXT(32), VolumeTime DATETIME, FileCreTime DATETIME, FileModTime DATETIME, "
              "RecModTime DATETIME, RecCreTime DATETIME");
    // Names compare without regard to case. TAGS is not a system field, although it stands in
    // KesData beside them.
    EXPECT_TRUE(IsSystemField(QStringLiteral("filename")));
    EXPECT_FALSE(IsSystemField(QStringLiteral("TAGS")));
    // The 13 fields are numbered 0 to 12, so 13 is the first number outside and gives an empty
    // name.
    EXPECT_EQ(GetSystemFieldName(13), QString());
    // A date column declares no width, which is reported as -1.
    EXPECT_EQ(GetSystemFieldWidth(SYSFIELD_VOLUMETIME), -1);
}

TEST(CollectionSchema, FixedLayoutsAndLongTextTables)
{
    FieldLayout layout;
    ASSERT_TRUE(GetFixedLayout(LAYOUT_7TEXT, &layout));
    EXPECT_EQ(layout.columns.toStdString(),
              "Field1 TEXT(80), Field2 TEXT(80), Field3 TEXT(80), Field4 TEXT(80), Field5 TEXT(80), Field6 TEXT(80), Field7 TEXT(80), ");
    EXPECT_EQ(layout.indexStatements.front().toStdString(), "CREATE INDEX KesD00X ON KesData (Field1)");
    ASSERT_TRUE(GetFixedLayout(LAYOUT_16TEXT_4NUM_4DATE, &layout));
    EXPECT_EQ(layout.indexStatements.size(), 24);
    // Index numbers start at 0 and have two digits, so field 24 has KesD23X. In this layout all 24
    // fields are indexed.
    EXPECT_EQ(layout.indexStatements.back().toStdString(), "CREATE INDEX KesD23X ON KesData (DateField24)");
    // The custom layout has no fixed columns to give, so the call reports false.
    EXPECT_FALSE(GetFixedLayout(LAYOUT_CUSTOM, &layout));

    EXPECT_EQ(LongTextTableName(0), QStringLiteral("KesText"));
    EXPECT_EQ(LongTextTableName(7), QStringLiteral("KesLT07"));
    // The number in the name has two digits; 100 does not fit and yields an empty name.
    EXPECT_EQ(LongTextTableName(100), QString());
}

TEST(SqlDialect, TypeWordsAreRewrittenOutsideLiteralsAndNames)
{
    const QString info = QStringLiteral("CREATE TABLE KesInfo(ID LONG , KIND LONG, DATA LONG, NAME TEXT(64), TVALUE MEMO)");
    // TEXT with a width becomes VARCHAR, and MEMO becomes TEXT. The two must not chain: the TEXT
    // that comes from MEMO stays as it is.
    EXPECT_EQ(TranslateTypeWords(info, DialectFor(SqlEngine::SQLite)).toStdString(),
              "CREATE TABLE KesInfo(ID INTEGER , KIND INTEGER, DATA INTEGER, NAME VARCHAR(64), TVALUE TEXT)");
    EXPECT_EQ(TranslateTypeWords(info, DialectFor(SqlEngine::Other)), info);

    // The cases fix where a type word counts. PostgreSQL gets bracketed names in lower case and
    // double quotes, matching how it folds unquoted names, while SQLite keeps the brackets.
    // LONGBINARY is one word, not LONG with a rest, and LONGER is left alone. A width counts only
    // directly after TEXT, so "TEXT (5)" stays. Words inside literals and quoted names are passed
    // over, and a doubled quote does not end a literal.
    const struct {
        const char* in;
        SqlEngine engine;
        const char* out;
    } cases[] = {
        {"[LONG] LONG, [Taken] DATETIME, [Flag] BIT", SqlEngine::PostgreSQL, "\"long\" INTEGER, \"taken\" TIMESTAMP, \"flag\" BOOLEAN"},
        {"[LONG] LONG", SqlEngine::SQLite, "[LONG] INTEGER"},
        {"X LONGBINARY, T TEXT, LONGER TEXT (5)", SqlEngine::PostgreSQL, "X BYTEA, T TEXT, LONGER TEXT (5)"},
        {"DEFAULT 'LONG MEMO' , \"MEMO\" MEMO", SqlEngine::SQLite, "DEFAULT 'LONG MEMO' , \"MEMO\" TEXT"},
        {"'it''s LONG' LONG", SqlEngine::SQLite, "'it''s LONG' INTEGER"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(TranslateTypeWords(QString::fromUtf8(c.in), DialectFor(c.engine)).toStdString(), c.out) << c.in;

    // Addresses are compared, so DialectFor has to return a reference to one lasting object per
    // engine. A product name that is not recognised falls back to Other, whose dialect leaves type
    // words untouched.
    EXPECT_EQ(&DialectForDbms(QStringLiteral("SQLite")), &DialectFor(SqlEngine::SQLite));
    EXPECT_EQ(&DialectForDbms(QStringLiteral("PostgreSQL")), &DialectFor(SqlEngine::PostgreSQL));
    EXPECT_EQ(&DialectForDbms(QStringLiteral("Microsoft SQL Server")), &DialectFor(SqlEngine::Other));
}

TEST(SqlDialect, QuotingAndDateLiterals)
{
    EXPECT_EQ(SqlTextLiteral(QStringLiteral("Bob's")), QStringLiteral("'Bob''s'"));
    // QuoteSqlText adds no outer quotes; SqlTextLiteral does, and it doubles the quotes inside.
    EXPECT_EQ(QuoteSqlText(QStringLiteral("plain")), QStringLiteral("plain"));
    // The result is the ODBC timestamp escape, which the driver turns into the engine's own form.
    // The seventh value does not appear in it.
    EXPECT_EQ(SqlDateLiteral({2024, 2, 29, 13, 5, 7, 0}), QStringLiteral("{ts '2024-02-29 13:05:07'}"));
}

class SchemaOnEngine : public EngineTest {};

TEST_P(SchemaOnEngine, CreatesTheTablesInColumnOrderAndDropsThem)
{
    auto db = NewCollection();
    ASSERT_TRUE(db->IsOpen());
    const QStringList data = ColumnNames(*db, QStringLiteral("SELECT * FROM KesData"));
    // 27 is ID and TAGS, 8 text, 2 number and 2 date fields, and 13 system columns.
    ASSERT_EQ(data.size(), 27) << data.join(QLatin1Char(',')).toStdString();
    QStringList expected = {QStringLiteral("ID"), QStringLiteral("TAGS")};
    for (int i = 1; i <= 8; ++i)
        expected << QStringLiteral("Field%1").arg(i);
    expected << QStringLiteral("NumField9") << QStringLiteral("NumField10") << QStringLiteral("DateField11")
             << QStringLiteral("DateField12");
    for (int i = 0; i < SYSFIELD_COUNT; ++i)
        expected << GetSystemFieldName(i);
    for (int i = 0; i < expected.size(); ++i)
        EXPECT_EQ(data[i].compare(expected[i], Qt::CaseInsensitive), 0) << data[i].toStdString();

    for (const char* table : {"KesInfo", "KesPath", "KesText", "KesThum", "KesKeys", "KesK2ID", "KesFols", "KesP2ID"})
        EXPECT_TRUE(Opens(*db, QLatin1String(table))) << table;
    EXPECT_EQ(ColumnNames(*db, QStringLiteral("SELECT * FROM KesInfo")).join(QLatin1Char(',')).toUpper().toStdString(),
              "ID,KIND,DATA,NAME,TVALUE");

    db->DropCollectionTables();
    for (const char* table : {"KesData", "KesInfo", "KesPath", "KesText", "KesThum", "KesKeys", "KesK2ID", "KesFols", "KesP2ID"})
        EXPECT_FALSE(Opens(*db, QLatin1String(table))) << table;
}

TEST_P(SchemaOnEngine, UniqueKeysHold)
{
    // The duplicates of KesData, KesKeys, KesFols, KesPath and KesP2ID differ from the first row
    // outside the key, so the key alone must cause the refusal. In KesP2ID the pair of ID and PID
    // counts, whatever SEQNO says.
    auto db = NewCollection();
    const struct {
        const char* first;
        const char* duplicate;
    } cases[] = {
        {"INSERT INTO KesData (ID, TAGS) VALUES (1, -1)", "INSERT INTO KesData (ID, TAGS) VALUES (1, -513)"},
        {"INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'a')", "INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'b')"},
        {"INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'a')", "INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'b')"},
        {"INSERT INTO KesPath (ID, LOCATION) VALUES (1, 'a')", "INSERT INTO KesPath (ID, LOCATION) VALUES (1, 'b')"},
        {"INSERT INTO KesK2ID (ID, KID) VALUES (1, 1)", "INSERT INTO KesK2ID (ID, KID) VALUES (1, 1)"},
        {"INSERT INTO KesP2ID (ID, PID, SEQNO) VALUES (1, 1, 1)", "INSERT INTO KesP2ID (ID, PID, SEQNO) VALUES (1, 1, 2)"},
    };
    for (const auto& c : cases) {
        EXPECT_TRUE(db->Execute(QLatin1String(c.first))) << c.first << CCollectionDatabase::LastError().toStdString();
        EXPECT_FALSE(db->Execute(QLatin1String(c.duplicate))) << c.duplicate;
        EXPECT_FALSE(CCollectionDatabase::LastError().isEmpty());
        // The stored error text is kept to 127 characters at most, however long the engine's
        // message is.
        EXPECT_LE(CCollectionDatabase::LastError().size(), 127);
    }
    // The key of KesK2ID is the pair, so record 1 may take a second keyword.
    EXPECT_TRUE(db->Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (1, 2)")));
}

TEST_P(SchemaOnEngine, WithoutTheThumbnailFlagThereIsNoThumbnailTable)
{
    auto db = std::make_unique<CCollectionDatabase>();
    Prepare(*db);
    ASSERT_TRUE(db->Connect());
    // The flag is read when the schema is made, so it has to be set before CreateSchema. KesData
    // itself does not change: 2 + 7 + 13 columns.
    db->m_bThumbTable = false;
    FieldLayout layout;
    GetFixedLayout(LAYOUT_7TEXT, &layout);
    ASSERT_TRUE(db->CreateSchema(layout));
    EXPECT_FALSE(Opens(*db, QStringLiteral("KesThum")));
    EXPECT_TRUE(Opens(*db, QStringLiteral("KesText")));
    EXPECT_EQ(ColumnNames(*db, QStringLiteral("SELECT * FROM KesData")).size(), 2 + 7 + 13);
}

INSTANTIATE_TEST_SUITE_P(Engines, SchemaOnEngine, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);
