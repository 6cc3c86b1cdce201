#pragma once

#include "database/CollectionDatabase.h"

#include "platform/framework/MessageBox.h"

#include <gtest/gtest.h>

#include <QString>
#include <QTemporaryDir>

#include <memory>
#include <vector>

// What the database tests share: the application object's stand-in, a private ODBC
// configuration (drivers and user data sources in temporary files, so that the machine's own
// data sources play no part), the English strings, and a connected collection database on
// either engine.
namespace kes::test {

enum class Engine { SQLite, PostgreSQL };
std::string EngineName(const ::testing::TestParamInfo<Engine>& info);

// The user data-source file of the private configuration.
QString PrivateUserIni();

// A temporary folder, message boxes answered and recorded, and a database object ready to
// connect to the engine of the test (a new SQLite file, or the process's PostgreSQL server).
class EngineTest : public ::testing::TestWithParam<Engine> {
protected:
    void SetUp() override;
    void TearDown() override;

    // Fills the connect members of `db` for the test's engine; skips nothing, fails the test
    // when the server cannot start.
    void Prepare(CCollectionDatabase& db, const QString& file = QStringLiteral("collection.db"));
    // Prepared and connected, no schema yet; the test fails with the driver's error when it
    // does not connect.
    std::unique_ptr<CCollectionDatabase> ConnectedDatabase();
    // Prepared and connected, with the schema of the preselected layout.
    std::unique_ptr<CCollectionDatabase> NewCollection();

    // The test's own PostgreSQL database, made on first use; empty on SQLite.
    QString PostgresDatabase();

    QTemporaryDir m_dir;
    QString m_strPostgresDatabase;
    std::vector<platform::framework::MessageBoxRequest> m_boxes;
    int m_nAnswer = platform::framework::IDOK;  // what every box answers
};

}  // namespace kes::test
