#include "DatabaseTestSupport.h"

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

// Drivers and data sources in temporary files, set up before anything asks the driver manager.
struct OdbcSandbox {
    OdbcSandbox()
    {
        QFile drivers(dir.filePath(QStringLiteral("odbcinst.ini")));
        if (drivers.open(QIODevice::WriteOnly))
            drivers.write("[SQLite3]\nDescription=SQLite3 ODBC Driver\nDriver=libsqlite3odbc.so\nSetup=libsqlite3odbc.so\n\n"
                          "[PostgreSQL Unicode]\nDescription=PostgreSQL ODBC driver (Unicode version)\nDriver=psqlodbcw.so\n"
                          "Setup=libodbcpsqlS.so\n");
        drivers.close();
        QFile system(dir.filePath(QStringLiteral("odbc.ini")));
        system.open(QIODevice::WriteOnly);
        system.close();
        userIni = dir.filePath(QStringLiteral("user-odbc.ini"));
        qputenv("ODBCSYSINI", dir.path().toLocal8Bit());
        qputenv("ODBCINI", userIni.toLocal8Bit());
    }
    QTemporaryDir dir;
    QString userIni;
};
OdbcSandbox& Sandbox()
{
    static OdbcSandbox sandbox;
    return sandbox;
}
[[maybe_unused]] const bool g_sandboxReady = (Sandbox(), true);

}  // namespace

QString PrivateUserIni()
{
    return Sandbox().userIni;
}

std::string EngineName(const ::testing::TestParamInfo<Engine>& info)
{
    return info.param == Engine::SQLite ? "SQLite" : "PostgreSQL";
}

void EngineTest::SetUp()
{
    ASSERT_TRUE(m_dir.isValid());
    platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR));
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
    if (GetParam() == Engine::SQLite) {
        db.m_strDriver = QStringLiteral("SQLite3");
        db.m_strConnectAttributes = QStringLiteral("DRIVER={SQLite3};");
        db.m_strDatabasePath = m_dir.filePath(file);
        return;
    }
    QString error;
    PostgresServer* server = PostgresServer::Shared(&error);
    ASSERT_TRUE(server) << error.toStdString();
    db.m_strDriver = QStringLiteral("PostgreSQL Unicode");
    db.m_strConnectAttributes = server->ConnectItems();
}

std::unique_ptr<CCollectionDatabase> EngineTest::NewCollection()
{
    auto db = std::make_unique<CCollectionDatabase>();
    Prepare(*db);
    EXPECT_TRUE(db->Connect()) << CCollectionDatabase::LastError().toStdString();
    FieldLayout layout;
    GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
    EXPECT_TRUE(db->CreateSchema(layout)) << CCollectionDatabase::LastError().toStdString();
    return db;
}

}  // namespace kes::test
