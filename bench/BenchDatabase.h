#pragma once

#include "app/KesAppBase.h"

#include <QString>

class CCollectionDatabase;
namespace kes::test {
class PostgresServer;
}

// What the benchmarks of the database layer alone share (no documents, no windows).
namespace kes::bench {

// Their application object: no message loop to pump, never busy.
class DatabaseApp : public CKesAppBase {
public:
    bool PumpMessages() override { return false; }
    bool IsBusy() const override { return false; }
};

// Private driver and data source lists, so that the machine's own play no part, and message
// boxes printed and answered OK. Call before anything asks the driver manager.
void PrepareDatabase();

// `db` connected to a new SQLite file `path` holding the tables of a collection of the
// preselected layout (eight text, two number and two date fields); false (and a line on
// stderr) when that fails.
bool CreateSQLiteCollection(CCollectionDatabase& db, const QString& path);
// The tests' private PostgreSQL server, started for the run; null (and a line on stderr) when
// it cannot start.
kes::test::PostgresServer* StartPostgres();
// `db` connected to that server's database, holding the tables of a collection as above.
bool CreatePostgresCollection(CCollectionDatabase& db, const kes::test::PostgresServer& server);

}  // namespace kes::bench
