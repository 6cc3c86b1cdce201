/*
 * Supplies the fixture behind the engine tests, plus the application object and ODBC sandbox that
 * must exist before any test runs. SetUp loads the strings and routes message boxes into the
 * fixture, and TearDown undoes the routing. NewCollection builds on ConnectedDatabase, which
 * builds on Prepare, where the engine parameter decides between a file in the temporary folder and
 * a database on the shared server.
 */
#include "DatabaseTestSupport.h"

#include "tests/support/OdbcSandbox.h"

#include "tests/support/PostgresServer.h"

#include "app/KesAppBase.h"
#include "platform/framework/ResourceManager.h"

#include <QFile>

namespace kes::test {

namespace {

// The application object of the test programs.
class TestApp : public CKesAppBase {
public:
    bool PumpMessages() override { return false; }
    bool IsBusy() const override { return false; }
};
TestApp g_app;

// The comma expression calls the sandbox function for its effect and drops the result. As a
// namespace-scope initializer it runs before the test bodies.
[[maybe_unused]] const bool g_sandboxReady = (OdbcSandboxUserIni(), true);

}  // namespace

QString PrivateUserIni()
{
    return OdbcSandboxUserIni();
}

// GoogleTest appends this to the test name, so it may hold only letters, digits and underscores.
std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void EngineTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
    // The handler captures this fixture, so it must be removed before the fixture dies. m_nAnswer
    // is read for each box, which lets a test change the answer midway.
    platform::framework::SetMessageBoxHandler([this](const platform::framework::MessageBoxRequest& r) {
        m_boxes.push_back(r);
        return m_nAnswer;
    });
}

void EngineTest::TearDown()
{
    platform::framework::SetMessageBoxHandler({});
}

void EngineTest::Prepare(CCollectionDatabase& db, const QString& file)
{
    // Different file names give separate SQLite databases within one test. PostgreSQL ignores the
    // name, so there repeated calls lead to the same database.
    if (GetParam() == Engine::SQLite) {
        db.m_strDriver = QStringLiteral("SQLite3");
        db.m_strConnectAttributes = QStringLiteral("DRIVER={SQLite3};");
        db.m_strDatabasePath = m_dir.filePath(file);
        return;
    }
    QString error;
    PostgresServer* server = PostgresServer::Shared(&error);
    ASSERT_TRUE(server) << error.toStdString();
    const QString database = PostgresDatabase();
    ASSERT_FALSE(database.isEmpty());
    db.m_strDriver = QStringLiteral("PostgreSQL Unicode");
    db.m_strConnectAttributes = server->ConnectItems(QStringLiteral("postgres"), database);
}

QString EngineTest::PostgresDatabase()
{
    // The name is kept only once it is non-empty, so a failed attempt is tried again on the next
    // call.
    if (!m_strPostgresDatabase.isEmpty())
        return m_strPostgresDatabase;
    QString error;
    PostgresServer* server = PostgresServer::Shared(&error);
    if (server)
        m_strPostgresDatabase = server->NewDatabase(&error);
    EXPECT_FALSE(m_strPostgresDatabase.isEmpty()) << error.toStdString();
    return m_strPostgresDatabase;
}

std::unique_ptr<CCollectionDatabase> EngineTest::ConnectedDatabase()
{
    auto db = std::make_unique<CCollectionDatabase>();
    Prepare(*db);
    EXPECT_TRUE(db->Connect()) << CCollectionDatabase::LastError().toStdString();
    return db;
}

std::unique_ptr<CCollectionDatabase> EngineTest::NewCollection()
{
    auto db = ConnectedDatabase();
    FieldLayout layout;
    GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
    EXPECT_TRUE(db->CreateSchema(layout)) << CCollectionDatabase::LastError().toStdString();
    return db;
}

}  // namespace kes::test
