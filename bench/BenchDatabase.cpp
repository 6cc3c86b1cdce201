/*
 * Makes empty collections to write to, on SQLite or on PostgreSQL. Both creators only fill in the
 * driver and the connection attributes, then share one helper that connects and creates the
 * tables. PrepareDatabase has to run before the first connection, because the driver manager finds
 * its driver and data source lists through what it sets up.
 */
#include "BenchDatabase.h"

#include "BenchSupport.h"

#include "database/CollectionDatabase.h"
#include "database/CollectionSchema.h"
#include "tests/support/OdbcSandbox.h"
#include "tests/support/PostgresServer.h"

#include <cstdio>

namespace kes::bench {

namespace {

bool CreateCollection(CCollectionDatabase& db)
{
    FieldLayout layout;
    GetFixedLayout(LAYOUT_8TEXT_2NUM_2DATE, &layout);
    // The tables are created only over a connection that stands. A failure of either step ends in
    // the one message below.
    if (db.Connect() && db.CreateSchema(layout))
        return true;
    std::fprintf(stderr, "the collection could not be made: %s\n", qPrintable(CCollectionDatabase::LastError()));
    return false;
}

}  // namespace

void PrepareDatabase()
{
    kes::test::OdbcSandboxUserIni();
    PrintMessageBoxes();
}

bool CreateSQLiteCollection(CCollectionDatabase& db, const QString& path)
{
    db.m_strDriver = QStringLiteral("SQLite3");
    db.m_strConnectAttributes = QStringLiteral("DRIVER={SQLite3};");
    db.m_strDatabasePath = path;
    return CreateCollection(db);
}

kes::test::PostgresServer* StartPostgres()
{
    QString error;
    kes::test::PostgresServer* server = kes::test::PostgresServer::Shared(&error);
    if (!server)
        std::fprintf(stderr, "no PostgreSQL server: %s\n", qPrintable(error));
    return server;
}

bool CreatePostgresCollection(CCollectionDatabase& db, const kes::test::PostgresServer& server)
{
    db.m_strDriver = QStringLiteral("PostgreSQL Unicode");
    db.m_strConnectAttributes = server.ConnectItems();
    return CreateCollection(db);
}

}  // namespace kes::bench
