/*
 * Checks the helpers that take connect strings apart, and then how a collection's database is
 * created, found, replaced and logged on to with real engines. The engine tests take their engine
 * as a parameter: Prepare fills in a CCollectionDatabase, the test changes its paths or
 * attributes, and CreateAndConnect or Connect does the work. Message boxes are collected in
 * m_boxes and questions are answered with m_nAnswer, so both have to be set up before the call
 * they concern. Several tests also check that no password stays in a connect string or shows in a
 * message.
 */
#include "DatabaseTestSupport.h"

#include "database/ConnectString.h"
#include "database/Keywords.h"

#include "tests/support/PostgresServer.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QFile>

using namespace kes::test;
using namespace platform::framework;

// The item is cut out of the string passed in, together with its semicolon, and its value is
// handed back. A key counts only at the start of an item and in its exact case: in "XDSN=b;DSN=a;"
// the "DSN=" inside "XDSN=" is passed over, giving "a" and leaving "XDSN=b;".
TEST(ConnectString, ExtractConnectItem)
{
    const struct {
        const char* in;
        const char* key;
        bool found;
        const char* value;
        const char* rest;
    } cases[] = {
        {"DSN=a;XDSN=b;", "DSN=", true, "a", "XDSN=b;"},
        {"XDSN=b;DSN=a;", "DSN=", true, "a", "XDSN=b;"},
        {"FOO=1;DSN=a", "DSN=", true, "a", "FOO=1;"},
        {"FOO=1;", "DSN=", false, "", "FOO=1;"},
        {"", "DSN=", false, "", ""},
        {"A=1;", "", false, "", "A=1;"},
        {"A=1", "LONGERKEY=", false, "", "A=1"},
        {"dsn=a;", "DSN=", false, "", "dsn=a;"},
    };
    for (const auto& c : cases) {
        QString connect = QLatin1String(c.in);
        QString value;
        EXPECT_EQ(ExtractConnectItem(connect, QLatin1String(c.key), &value), c.found) << c.in;
        EXPECT_EQ(value.toStdString(), c.value) << c.in;
        EXPECT_EQ(connect.toStdString(), c.rest) << c.in;
    }
}

TEST(ConnectString, AttributeListsAndPasswords)
{
    // Each item ends in a zero byte and one more ends the list: 12 characters and two zeros make
    // 14. The lengths are spelled out because QByteArray would otherwise stop at the first zero.
    EXPECT_EQ(MakeAttributeList(QStringLiteral("DSN=Orn Text;")), QByteArray("DSN=Orn Text\0\0", 14));
    EXPECT_EQ(MakeAttributeList(QStringLiteral("A=1;B=2")), QByteArray("A=1\0B=2\0\0", 9));
    // An item of over 300 characters must come through whole, with the closing zeros still at its
    // end.
    const QString longer = QString(300, QLatin1Char('x')) + QStringLiteral("=1;");
    EXPECT_TRUE(MakeAttributeList(longer).endsWith(QByteArray("1\0\0", 3)));

    // Both spellings of the password key go, in any case and even with an empty value, while the
    // user name stays.
    EXPECT_EQ(RemoveSecretItems(QStringLiteral("DSN=a;PWD=s3cret;UID=me;password=x;Pwd=;")), QStringLiteral("DSN=a;UID=me;"));
    // For display each item gets a line of its own, indented after the first; the doubled
    // semicolon adds no empty line.
    EXPECT_EQ(ConnectStringForMessage(QStringLiteral("ODBC;DSN=a;PWD=s3cret;X=1;;")), QStringLiteral("ODBC\n  DSN=a\n  X=1"));
}

// The two fixtures add nothing to EngineTest. They are separate so that each can be instantiated
// with its own set of engines.
class DatabaseOnEngine : public EngineTest {};
class SQLiteDatabase : public EngineTest {};

TEST_P(DatabaseOnEngine, ANewCollectionGetsItsDatabaseAndTables)
{
    CCollectionDatabase db;
    Prepare(db);
    // With no database path given, a file engine has to derive one from the collection's: "Ann's
    // photos.kes" gives "Ann's photos.db". The apostrophe and the space must survive on the way.
    db.m_strDatabasePath.clear();
    db.m_strCollectionPath = m_dir.filePath(QStringLiteral("Ann's photos.kes"));
    m_nAnswer = IDYES;
    ASSERT_TRUE(db.CreateAndConnect()) << CCollectionDatabase::LastError().toStdString();
    if (GetParam() == Engine::SQLite) {
        EXPECT_EQ(db.m_strDatabasePath, m_dir.filePath(QStringLiteral("Ann's photos.db")));
        QFile file(db.m_strDatabasePath);
        ASSERT_TRUE(file.open(QIODevice::ReadOnly));
        EXPECT_TRUE(file.read(16).startsWith("SQLite format 3"));
    } else {
        // A server's database is not a file beside the collection, so the path stays empty.
        EXPECT_TRUE(db.m_strDatabasePath.isEmpty());
    }
    EXPECT_TRUE(db.m_bThumbTable && db.m_bLongTextTable);
    EXPECT_TRUE(db.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (1, -1)")));
    EXPECT_FALSE(db.GetConnect().contains(QLatin1String("PWD"), Qt::CaseInsensitive));

    // Making it again over the existing tables: Yes keeps them, No makes new ones.
    bool tried = true;
    // `tried` starts as the opposite of the expected answer, so the call has to write it.
    m_nAnswer = IDYES;
    EXPECT_TRUE(db.CreateCollectionTables(&tried));
    EXPECT_FALSE(tried);
    // The record with ID 1 from before is still there, so the same insert is refused, which proves
    // that the old table was kept. After No below it succeeds, because the new table is empty.
    EXPECT_FALSE(db.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (1, -1)")));
    m_nAnswer = IDNO;
    EXPECT_TRUE(db.CreateCollectionTables(&tried));
    EXPECT_TRUE(tried);
    EXPECT_TRUE(db.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS) VALUES (1, -1)")));
}

TEST_P(DatabaseOnEngine, AFailedStatementIsShownWithTheEnginesText)
{
    auto db = NewCollection();
    m_boxes.clear();
    // The new collection already has a KesInfo table, so the statement fails. The message shows it
    // as the engine got it, with LONG turned into INTEGER.
    EXPECT_FALSE(db->ExecuteTranslated(QStringLiteral("CREATE TABLE KesInfo(ID LONG)")));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QLatin1String("CREATE TABLE KesInfo(ID INTEGER)"))) << m_boxes[0].text.toStdString();
    EXPECT_TRUE(m_boxes[0].text.contains(CCollectionDatabase::LastError()));
    EXPECT_EQ(m_boxes[0].caption, LoadResourceString(IDS_SQL_ERROR_CAPTION));

    db->Close();
    EXPECT_FALSE(db->Execute(QStringLiteral("SELECT 1")));
    // The error text is shared by all databases and still held the failure above. A statement on a
    // closed database reaches no engine, so the old text must be cleared and not reported again.
    EXPECT_TRUE(CCollectionDatabase::LastError().isEmpty());
}

TEST_P(SQLiteDatabase, ARefusedConnectionShowsItsItemsButNoPassword)
{
    CCollectionDatabase db;
    Prepare(db);
    db.m_strDataSource = QStringLiteral("Nowhere");
    db.m_strDriver = QStringLiteral("Some Driver");
    db.m_strDatabasePath = QStringLiteral("/srv/x.db");
    // The data source replaces the old DSN and the database path is added as DBQ. X=1 is carried
    // over and the password is left out, which gives the text expected below.
    db.m_strConnectAttributes = QStringLiteral("ODBC;DSN=Old;X=1;PWD=hunter2;");
    EXPECT_FALSE(db.Connect());
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QLatin1String("ODBC\n  DSN=Nowhere\n  DBQ=/srv/x.db\n  X=1"))) << m_boxes[0].text.toStdString();
    EXPECT_EQ(m_boxes[0].type & MB_ICONMASK, MB_ICONSTOP);
    EXPECT_FALSE(m_boxes[0].text.contains(QLatin1String("hunter2")));
    EXPECT_FALSE(db.GetConnect().contains(QLatin1String("hunter2")));
}

INSTANTIATE_TEST_SUITE_P(Engines, DatabaseOnEngine, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

TEST_P(SQLiteDatabase, AMovedCollectionFindsItsDatabaseBesideIt)
{
    // The dot in the folder's name matters for the collection without an extension: "new.d/photos"
    // must lead to "new.d/photos.db" and not to "new.db".
    ASSERT_TRUE(QDir(m_dir.path()).mkpath(QStringLiteral("new.d")));
    const QString moved = m_dir.filePath(QStringLiteral("new.d/photos.db"));
    {
        CCollectionDatabase db;
        Prepare(db, QStringLiteral("new.d/photos.db"));
        ASSERT_TRUE(db.Connect());
        // SQLite writes its file only when there is something to store, so a table is created to
        // have a real database on disk. The connection closes at the end of this block.
        ASSERT_TRUE(db.Execute(QStringLiteral("CREATE TABLE Marker (X INTEGER)")));
    }
    const struct {
        const char* collection;
        const char* expected;
    } cases[] = {
        {"new.d/photos.kes", "new.d/photos.db"},
        {"new.d/other.kes", "old/photos.db"},  // nothing beside it: the stored path stands
        {"new.d/photos", "new.d/photos.db"},
    };
    for (const auto& c : cases) {
        CCollectionDatabase db;
        Prepare(db);
        db.m_strCollectionPath = m_dir.filePath(QLatin1String(c.collection));
        db.m_strDatabasePath = m_dir.filePath(QStringLiteral("old/photos.db"));
        // The result is ignored: the folder "old" does not exist, and only the path that was
        // chosen matters here.
        db.Connect();
        EXPECT_EQ(db.m_strDatabasePath, m_dir.filePath(QLatin1String(c.expected))) << c.collection;
    }
    // Passwords the driver reports back are not kept.
    CCollectionDatabase db;
    Prepare(db, QStringLiteral("new.d/photos.db"));
    db.m_strConnectAttributes += QStringLiteral("PWD=s3cret;");
    ASSERT_TRUE(db.Connect());
    EXPECT_FALSE((db.GetConnect() + db.m_strConnectAttributes).contains(QLatin1String("s3cret")));
    EXPECT_FALSE(db.m_strConnectAttributes.contains(QLatin1String("PWD"), Qt::CaseInsensitive));
    EXPECT_EQ(db.m_strDatabasePath, moved);
}

// A new collection never replaces a database it does not own without asking, nor a file the
// program did not make; and its collection file and its database are never one file.
TEST_P(SQLiteDatabase, ANewCollectionAsksBeforeReplacingAFileOfItsDatabaseName)
{
    auto write = [this](const QString& name, const QByteArray& bytes) {
        QFile f(m_dir.filePath(name));
        ASSERT_TRUE(f.open(QIODevice::WriteOnly));
        f.write(bytes);
    };
    // A missing file reads as a marker text, so that it cannot be mistaken for an empty one.
    auto read = [this](const QString& name) {
        QFile f(m_dir.filePath(name));
        return f.open(QIODevice::ReadOnly) ? f.readAll() : QByteArray("<missing>");
    };
    // The database object is gone when this returns, so its connection is closed before the files
    // are looked at.
    auto create = [this](const QString& collection) {
        CCollectionDatabase db;
        Prepare(db);
        db.m_strDatabasePath.clear();
        db.m_strCollectionPath = m_dir.filePath(collection);
        return db.CreateAndConnect();
    };
    write(QStringLiteral("trip.db"), "someone else's database");
    write(QStringLiteral("trip.db-journal"), "its journal");

    // No keeps them, and nothing is made.
    m_nAnswer = IDNO;
    EXPECT_FALSE(create(QStringLiteral("trip.kes")));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(m_boxes[0].type & MB_TYPEMASK, MB_YESNO);
    EXPECT_TRUE(m_boxes[0].text.contains(m_dir.filePath(QStringLiteral("trip.db")))) << m_boxes[0].text.toStdString();
    EXPECT_EQ(read(QStringLiteral("trip.db")), QByteArray("someone else's database"));
    EXPECT_EQ(read(QStringLiteral("trip.db-journal")), QByteArray("its journal"));

    // Yes replaces the database and its journal; a journal alone is asked about too.
    m_boxes.clear();
    m_nAnswer = IDYES;
    ASSERT_TRUE(create(QStringLiteral("trip.kes"))) << CCollectionDatabase::LastError().toStdString();
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(read(QStringLiteral("trip.db")).startsWith("SQLite format 3"));
    // SQLite finds a journal by its name beside the database, so an old one left there would be
    // taken to belong to the new file.
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("trip.db-journal"))));
    write(QStringLiteral("walk.db-wal"), "a stray log");
    m_boxes.clear();
    m_nAnswer = IDNO;
    EXPECT_FALSE(create(QStringLiteral("walk.kes")));
    EXPECT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("walk.db"))));
    EXPECT_EQ(read(QStringLiteral("walk.db-wal")), QByteArray("a stray log"));

    // The database of the collection being made again is its own: replaced without a question.
    CCollectionDatabase::SetDatabaseOwnerCheck([this](const QString& collection, const QString& database) {
        return collection == m_dir.filePath(QStringLiteral("trip.kes")) && database == m_dir.filePath(QStringLiteral("trip.db"));
    });
    write(QStringLiteral("trip.kes"), "the collection file");
    m_boxes.clear();
    // m_nAnswer is still IDNO from the case before, so any question asked here would make the
    // creation fail.
    EXPECT_TRUE(create(QStringLiteral("trip.kes"))) << CCollectionDatabase::LastError().toStdString();
    EXPECT_TRUE(m_boxes.empty());
    CCollectionDatabase::SetDatabaseOwnerCheck({});

    // A collection named like its own database is refused before anything is written.
    m_boxes.clear();
    m_nAnswer = IDYES;
    // The database derived from "beach.db" would be "beach.db" again. The answer is Yes this time,
    // so the refusal cannot come from a declined question.
    EXPECT_FALSE(create(QStringLiteral("beach.db")));
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_TRUE(m_boxes[0].text.contains(QLatin1String(".kes"))) << m_boxes[0].text.toStdString();
    EXPECT_FALSE(QFile::exists(m_dir.filePath(QStringLiteral("beach.db"))));
}

INSTANTIATE_TEST_SUITE_P(Engine, SQLiteDatabase, ::testing::Values(Engine::SQLite), EngineName);

// A server that wants a password: the user is asked, the password serves every connection of
// the collection and is never kept in a connect string.
class PasswordDatabase : public EngineTest {};

TEST_P(PasswordDatabase, APasswordIsAskedForAndNeverKept)
{
    QString error;
    PostgresServer* server = PostgresServer::Shared(&error);
    ASSERT_TRUE(server) << error.toStdString();
    int asked = 0;
    QString answer = QStringLiteral("wrong");
    // The prompt captures local variables by reference: changing `answer` changes the next reply,
    // and the prompt must be taken away before they go out of scope.
    CCollectionDatabase::SetPasswordPrompt([&](const QString&, QString* password) {
        ++asked;
        *password = answer;
        return true;
    });
    CCollectionDatabase db;
    db.m_strDriver = QStringLiteral("PostgreSQL Unicode");
    db.m_strConnectAttributes = server->ConnectItems(QLatin1String(PostgresServer::kPasswordUser), PostgresDatabase());
    EXPECT_FALSE(db.Connect());
    // A wrong password is asked for once and then reported, not asked for again in a loop.
    EXPECT_EQ(asked, 1);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_FALSE(m_boxes[0].text.contains(answer));

    answer = QLatin1String(PostgresServer::kPassword);
    ASSERT_TRUE(db.Connect()) << CCollectionDatabase::LastError().toStdString();
    // The second attempt asks anew, so the password that failed was not remembered.
    EXPECT_EQ(asked, 2);
    for (const QString& kept : {db.GetConnect(), db.m_strConnectAttributes})
        EXPECT_FALSE(kept.contains(answer) || kept.contains(QLatin1String("PWD"), Qt::CaseInsensitive)) << kept.toStdString();
    ASSERT_TRUE(db.m_bServerMode);
    ASSERT_TRUE(db.Execute(QStringLiteral("CREATE TABLE KesKeys (KID INTEGER, KEYWORD VARCHAR(64))")));
    CKeywords own(&db, 0);  // a connection of its own, with the password
    EXPECT_TRUE(own.IsOpen());
    // Compared by address: the keywords must have a connection object of their own and not borrow
    // the collection's.
    EXPECT_NE(own.GetConnection(), &db.Connection());
    CCollectionDatabase::SetPasswordPrompt({});
}

INSTANTIATE_TEST_SUITE_P(Engine, PasswordDatabase, ::testing::Values(Engine::PostgreSQL), EngineName);
