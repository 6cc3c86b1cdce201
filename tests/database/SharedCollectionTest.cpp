// Two users on one collection: each has a database object of its own (on PostgreSQL a
// connection of its own per record set); a third connection, or on SQLite the sqlite3 program,
// plays the other client that holds a lock.

#include "DatabaseTestSupport.h"

#include "app/Log.h"
#include "database/FixedRecordset.h"
#include "database/KesSet.h"
#include "database/KeywordOperations.h"
#include "database/Transaction.h"
#include "platform/odbc/LockWait.h"
#include "platform/odbc/Statement.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QProcess>
#include <QThread>

#include <sql.h>
#include <sqlext.h>

#include <thread>

using namespace kes::test;
using platform::odbc::Connection;
using platform::odbc::OpenType;
using platform::odbc::ReadAs;
using platform::odbc::Statement;
using platform::odbc::Value;

namespace {

// The rows of a query, each as its columns' texts joined by '|'.
QStringList Rows(Connection& connection, const QString& sql)
{
    QStringList rows;
    Statement statement(connection);
    if (!statement.ExecDirect(sql)) {
        ADD_FAILURE() << sql.toStdString() << ": " << statement.LastError().toStdString();
        return rows;
    }
    const int columns = statement.ColumnCount();
    bool end = false;
    while (statement.Fetch(&end)) {
        QStringList row;
        for (int c = 1; c <= columns; ++c) {
            Value v;
            statement.GetData(c, ReadAs::Text, &v);
            row << (std::holds_alternative<QString>(v) ? std::get<QString>(v) : QStringLiteral("NULL"));
        }
        rows << row.join(QLatin1Char('|'));
    }
    return rows;
}

// Waits until some connection of the server waits for a lock (at most ten seconds).
bool WaitUntilSomeoneWaits(Connection& watcher)
{
    QElapsedTimer clock;
    clock.start();
    while (clock.elapsed() < 10000) {
        if (Rows(watcher, QStringLiteral("SELECT count(*) FROM pg_locks WHERE NOT granted")).value(0).toInt() > 0)
            return true;
        QThread::msleep(20);
    }
    return false;
}

// The sqlite3 program holding a lock on a collection's file, as another program would.
class SqliteLockHolder {
public:
    bool Lock(const QString& file)
    {
        m_process.setProgram(QStringLiteral("sqlite3"));
        m_process.setArguments({file});
        m_process.start();
        return m_process.waitForStarted() && Say("BEGIN EXCLUSIVE;", 1);
    }
    bool Release() { return Say("ROLLBACK;", 2); }
    ~SqliteLockHolder()
    {
        m_process.closeWriteChannel();
        if (!m_process.waitForFinished(3000))
            m_process.kill();
    }

private:
    // Runs a command, then waits for the answer to a marker query.
    bool Say(const char* command, int marker)
    {
        m_process.write(QByteArray(command) + "\nSELECT " + QByteArray::number(marker) + ";\n");
        QByteArray out;
        while (!out.contains(QByteArray::number(marker)) && m_process.waitForReadyRead(5000))
            out += m_process.readAllStandardOutput();
        return out.contains(QByteArray::number(marker));
    }
    QProcess m_process;
};

// The engine's own connection behind a record set: the server process that serves it.
class BackendSet : public CFixedRecordset {
public:
    explicit BackendSet(CCollectionDatabase* db) : CFixedRecordset(db) { BindLong(QStringLiteral("pid"), &m_pid); }
    std::int32_t m_pid = 0;
};

class SharedCollection : public EngineTest {
protected:
    void SetUp() override
    {
        EngineTest::SetUp();
        m_lockWait = platform::odbc::SetLockWaitHandler({});  // the program's own, put back afterwards
        platform::odbc::SetLockWaitHandler(m_lockWait);
        m_mine = NewCollection();
        m_theirs = std::make_unique<CCollectionDatabase>();
        Prepare(*m_theirs);
        ASSERT_TRUE(m_theirs->Connect());
        for (const char* row : {"1, -1, 'd'", "2, -1, 'b'", "3, -1, 'c'", "4, -1, 'a'"})
            ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1) VALUES (%1)").arg(QLatin1String(row))));
    }
    void TearDown() override
    {
        platform::odbc::SetLockWaitHandler(m_lockWait);
        EngineTest::TearDown();
    }
    bool Postgres() const { return GetParam() == Engine::PostgreSQL; }
    // A connection of the other program.
    std::unique_ptr<Connection> Outsider()
    {
        auto c = std::make_unique<Connection>();
        EXPECT_TRUE(c->Open(m_theirs->ConnectStringWithSecret())) << c->LastError().toStdString();
        return c;
    }
    std::vector<int> Visible(const CKesSet& set) const
    {
        std::vector<int> ids;
        for (int i = 0; i < set.GetCount(); ++i)
            ids.push_back(set.GetIDAt(i));
        return ids;
    }

    std::unique_ptr<CCollectionDatabase> m_mine;
    std::unique_ptr<CCollectionDatabase> m_theirs;
    platform::odbc::LockWaitHandler m_lockWait;
};

// Each user's change stamp reaches the other, also when the other stamped last, and the stamp
// is written to the stamp row alone, whatever the engine did with its rows meanwhile.
TEST_P(SharedCollection, StampsAreSeenBothWaysAndTouchNoOtherRow)
{
    if (!Postgres())
        GTEST_SKIP() << "one user per file database";
    CKesSet mine(m_mine.get());
    CKesSet theirs(m_theirs.get());
    ASSERT_TRUE(mine.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    ASSERT_TRUE(theirs.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    ASSERT_TRUE(mine.SaveFieldSettings());  // a label row for every column, TAGS first
    mine.CheckForChanges();                 // makes the stamp row
    theirs.CheckForChanges();
    EXPECT_FALSE(theirs.CheckForChanges());
    EXPECT_FALSE(mine.CheckForChanges());
    const QString others = QStringLiteral("SELECT ID, KIND, DATA, NAME FROM KesInfo WHERE KIND <> 7 ORDER BY KIND, ID, NAME");
    const QStringList before = Rows(m_mine->Connection(), others);

    mine.NotifyChange();
    // The old row versions are cleared and the label rows written anew, into the freed places.
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("VACUUM KesInfo")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("UPDATE KesInfo SET DATA = DATA WHERE KIND = 1")));
    theirs.NotifyChange();

    EXPECT_EQ(Rows(m_mine->Connection(), others), before);
    EXPECT_EQ(Rows(m_mine->Connection(), QStringLiteral("SELECT DATA FROM KesInfo WHERE KIND = 7")),
              QStringList{QString::number(theirs.m_lLastChangeStamp)});
    CRecordIDList searched;
    searched.Add(2);
    searched.Add(1);
    mine.IntersectVisible(searched);
    EXPECT_TRUE(mine.CheckForChanges());    // their change
    EXPECT_EQ(Visible(mine), (std::vector<int>{1, 2}));  // read again, the search kept
    EXPECT_TRUE(theirs.CheckForChanges());  // mine, made before theirs
    EXPECT_FALSE(mine.CheckForChanges());
    EXPECT_FALSE(theirs.CheckForChanges());
}

// A stamp that cannot be written is a failure the caller hears of.
TEST_P(SharedCollection, AStampThatCannotBeWrittenIsAnError)
{
    if (!Postgres())
        GTEST_SKIP() << "one user per file database";
    CKesSet mine(m_mine.get());
    ASSERT_TRUE(mine.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    mine.CheckForChanges();
    ASSERT_TRUE(m_theirs->Execute(QStringLiteral("DELETE FROM KesInfo WHERE KIND = 7")));
    ASSERT_TRUE(m_theirs->Execute(QStringLiteral("ALTER TABLE KesInfo RENAME TO KesInfoGone")));
    EXPECT_FALSE(mine.NotifyChange());
    EXPECT_FALSE(mine.LastError().isEmpty());
}

// The identifiers and the rows come from one reading: a record deleted by the other user while
// the set opens is missing from both, and the sort holds.
TEST_P(SharedCollection, ADeleteDuringOpenKeepsTheSort)
{
    if (!Postgres())
        GTEST_SKIP() << "one user per file database";
    auto holder = Outsider();
    auto watcher = Outsider();
    CTransaction hold(*holder);
    ASSERT_TRUE(hold.IsActive());
    ASSERT_TRUE(holder->Execute(QStringLiteral("LOCK TABLE KesInfo IN ACCESS EXCLUSIVE MODE")));
    std::thread other([&] {
        const bool waited = WaitUntilSomeoneWaits(*watcher);
        EXPECT_TRUE(waited);
        EXPECT_TRUE(watcher->Execute(QStringLiteral("DELETE FROM KesData WHERE ID = 3")));
        hold.Commit();
    });
    CKesSet set(m_mine.get());
    set.m_strSort = QStringLiteral("Field1");
    const bool opened = set.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"));
    other.join();
    ASSERT_TRUE(opened) << set.LastError().toStdString();
    EXPECT_EQ(Visible(set), (std::vector<int>{4, 2, 1}));
    for (int position = 0; position < set.GetCount(); ++position)
        EXPECT_TRUE(set.MoveToPosition(position)) << position;
    EXPECT_EQ(Visible(set), (std::vector<int>{4, 2, 1}));
    EXPECT_EQ(set.m_strSort, QStringLiteral("Field1"));
}

// Two users making the same keyword at once make one keyword; a collection that already holds
// two of one text finds the records of both.
TEST_P(SharedCollection, OneTextIsOneKeyword)
{
    CKesSet mine(m_mine.get());
    ASSERT_TRUE(mine.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    if (Postgres()) {
        auto holder = Outsider();
        auto watcher = Outsider();
        CTransaction hold(*holder);
        ASSERT_TRUE(holder->Execute(QStringLiteral("LOCK TABLE KesKeys IN EXCLUSIVE MODE")));
        ASSERT_TRUE(holder->Execute(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sky')")));
        std::thread other([&] {
            EXPECT_TRUE(WaitUntilSomeoneWaits(*watcher));
            hold.Commit();
        });
        std::int32_t kid = 0;
        const bool made = GetOrCreateKeyword(mine, QStringLiteral("Sky"), &kid);
        other.join();
        EXPECT_TRUE(made);
        EXPECT_EQ(kid, 1);
        EXPECT_EQ(Rows(m_mine->Connection(), QStringLiteral("SELECT KID FROM KesKeys")), QStringList{QStringLiteral("1")});
    }

    // Two of one text, as older collections may hold them.
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("DELETE FROM KesKeys")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (1, 'sea')")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (2, 'Sea')")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (3, 'sand')")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (1, 1)")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (2, 2)")));
    ASSERT_TRUE(m_mine->Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (2, 3)")));
    EXPECT_TRUE(KeywordGroupsToIDs(mine, {{1}}));
    EXPECT_EQ(Visible(mine), (std::vector<int>{1, 2}));
    mine.ClearSearch();
    EXPECT_TRUE(KeywordGroupsToIDs(mine, {{-2}}));
    EXPECT_EQ(Visible(mine), (std::vector<int>{3, 4}));
    mine.ClearSearch();
    EXPECT_TRUE(KeywordGroupsToIDs(mine, {{2, 3}}));
    EXPECT_EQ(Visible(mine), (std::vector<int>{2}));
}

// A keyword longer than its column is refused alike on both engines (one would keep it, the
// other refuse it) and the refusal is logged; one of exactly 64 characters, one of them outside
// the basic plane, is made. Callers that take longer texts cut them on a character boundary.
TEST_P(SharedCollection, ALongKeywordIsRefusedAlikeOnBothEngines)
{
    qputenv("XDG_STATE_HOME", m_dir.filePath(QStringLiteral("state")).toLocal8Bit());
    CKesSet mine(m_mine.get());
    ASSERT_TRUE(mine.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    // 63 letters, then a character outside the basic plane (two UTF-16 units), then more.
    const QString head = QString(63, QLatin1Char('k'));
    const QString clef = QString::fromUcs4(U"\U0001D11E");
    const QString text = head + clef + QStringLiteral("and a tail that does not fit");
    std::int32_t kid = 0;
    EXPECT_FALSE(GetOrCreateKeyword(mine, text, &kid));
    EXPECT_TRUE(Rows(m_mine->Connection(), QStringLiteral("SELECT KEYWORD FROM KesKeys")).isEmpty());
    EXPECT_EQ(KeywordText(text), head + clef);
    ASSERT_TRUE(GetOrCreateKeyword(mine, KeywordText(text), &kid));
    EXPECT_EQ(Rows(m_mine->Connection(), QStringLiteral("SELECT KEYWORD FROM KesKeys")), QStringList{head + clef});
    EXPECT_EQ(FindKeyword(mine, text), kid);
    QFile log(LogFilePath());
    ASSERT_TRUE(log.open(QIODevice::ReadOnly));
    EXPECT_TRUE(QString::fromUtf8(log.readAll()).contains(QStringLiteral("refused")));
}

// A record set that closes hands its server connection on to the next one; two sets open at
// once still have a connection each.
TEST_P(SharedCollection, ServerConnectionsAreReused)
{
    if (!Postgres())
        GTEST_SKIP() << "the file database has one connection";
    std::int32_t first = 0;
    {
        BackendSet set(m_mine.get());
        set.Open(OpenType::Snapshot, QStringLiteral("SELECT pg_backend_pid() AS pid"));
        first = set.m_pid;
    }
    BackendSet a(m_mine.get());
    BackendSet b(m_mine.get());
    a.Open(OpenType::Snapshot, QStringLiteral("SELECT pg_backend_pid() AS pid"));
    b.Open(OpenType::Snapshot, QStringLiteral("SELECT pg_backend_pid() AS pid"));
    EXPECT_EQ(a.m_pid, first);
    EXPECT_NE(b.m_pid, a.m_pid);
}

// Another program's lock: the statement waits in short steps, asking between them; after a
// while the user is asked, and Cancel gives up with nothing of the operation kept. When the
// lock goes, the answer to go on finishes it.
TEST_P(SharedCollection, ALockIsWaitedForInStepsAndCanBeGivenUp)
{
    CKesSet mine(m_mine.get());
    ASSERT_TRUE(mine.Open(OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")));
    auto holder = Outsider();
    std::unique_ptr<CTransaction> hold;
    SqliteLockHolder program;
    if (Postgres()) {
        hold = std::make_unique<CTransaction>(*holder);
        ASSERT_TRUE(holder->Execute(QStringLiteral("LOCK TABLE KesKeys IN ACCESS EXCLUSIVE MODE")));
    } else {
        ASSERT_TRUE(program.Lock(m_mine->m_strDatabasePath));
    }
    // The program's own wait: the question comes after a while, and Cancel gives up.
    m_nAnswer = platform::framework::IDCANCEL;
    QElapsedTimer clock;
    clock.start();
    EXPECT_FALSE(GetOrCreateKeyword(mine, QStringLiteral("sky")));
    EXPECT_GE(clock.elapsed(), kLockPatienceMs);
    ASSERT_FALSE(m_boxes.empty());
    EXPECT_TRUE(m_boxes.front().text.startsWith(QStringLiteral("Another program or user is using the collection")))
        << m_boxes.front().text.toStdString();
    EXPECT_EQ(m_boxes.front().type & 0xF, platform::framework::MB_RETRYCANCEL);

    // Giving up at once, and going on once the lock is released.
    int asked = 0;
    platform::odbc::SetLockWaitHandler([&](platform::odbc::LockWait& wait) {
        ++asked;
        EXPECT_FALSE(wait.error.isEmpty());
        return false;
    });
    clock.restart();
    EXPECT_FALSE(GetOrCreateKeyword(mine, QStringLiteral("sky")));
    EXPECT_LT(clock.elapsed(), 5000);
    EXPECT_GE(asked, 1);
    asked = 0;
    platform::odbc::SetLockWaitHandler([&](platform::odbc::LockWait&) {
        if (asked++ == 0) {
            if (hold)
                hold->Rollback();
            else
                EXPECT_TRUE(program.Release());
        }
        return true;
    });
    std::int32_t kid = 0;
    EXPECT_TRUE(GetOrCreateKeyword(mine, QStringLiteral("sea"), &kid));
    EXPECT_GE(asked, 1);
    EXPECT_EQ(Rows(m_mine->Connection(), QStringLiteral("SELECT KEYWORD FROM KesKeys")), QStringList{QStringLiteral("sea")});
    // The step is the connection's alone: what the collection file keeps is as it was.
    EXPECT_FALSE(m_mine->GetConnect().contains(QLatin1String("imeout"))) << m_mine->GetConnect().toStdString();
    EXPECT_FALSE(m_mine->m_strConnectAttributes.contains(QLatin1String("imeout")));
}

INSTANTIATE_TEST_SUITE_P(Engines, SharedCollection, ::testing::Values(Engine::SQLite, Engine::PostgreSQL), EngineName);

}  // namespace
