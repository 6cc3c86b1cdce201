// The main record set on a large collection: opening 100,000 records on SQLite and on
// PostgreSQL (the tests' private server, started for the run), each beside the same rows read
// with the engine's own client library in the same program; then, on SQLite, moving to 10,000
// random list positions and reading five fields at each, twice: the first time the set reads
// the rows it meets (the open reads only the identifiers), the second time it has them. The
// opens and the plain reads are measured in turns, three passes, and the best of each is shown.
// Run by hand:
//
//     kes_bench_kesset [records] [positions]
//
// The figures to aim at: each open under 1 s and under 3 times the plain read of its engine,
// and the positioned reads of rows already read at most 3 times the plain query's time. Random
// positions over the whole collection are the worst case of the first pass: they end up
// reading every row, a stretch of 256 rows at a time.

#include "BenchDatabase.h"
#include "BenchSupport.h"

#include "database/CollectionDatabase.h"
#include "database/KesSet.h"
#include "tests/support/PostgresServer.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <libpq-fe.h>
#include <sqlite3.h>

#include <algorithm>
#include <cstring>
#include <cstdio>
#include <random>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

// The five fields read at each position, by column name.
const char* const kFields[] = {"Field1", "Field2", "NumField9", "DateField11", "FileName"};

bool Fill(const QString& path, int records)
{
    sqlite3* db = nullptr;
    if (sqlite3_open(path.toUtf8().constData(), &db) != SQLITE_OK)
        return false;
    sqlite3_exec(db, "BEGIN", nullptr, nullptr, nullptr);
    sqlite3_stmt* insert = nullptr;
    sqlite3_prepare_v2(db,
                       "INSERT INTO KesData (ID, TAGS, Field1, Field2, Field3, Field4, Field5, NumField9, NumField10, "
                       "DateField11, FileSize, ImageWidth, ImageHeight, BitsPerPixel, FileName, FileType, VolumeName, "
                       "FileCreTime, FileModTime, RecModTime, RecCreTime) "
                       "VALUES (?, -1, ?, ?, ?, ?, ?, ?, ?, '2004-05-06 07:08:09', ?, 640, 480, 24, ?, 'JPEG', 'disk', "
                       "'2004-05-06 07:08:09', '2004-05-06 07:08:09', '2004-05-06 07:08:09', '2004-05-06 07:08:09')",
                       -1, &insert, nullptr);
    std::mt19937 random(7);
    for (int id = 1; id <= records; ++id) {
        sqlite3_bind_int(insert, 1, id);
        for (int f = 0; f < 5; ++f) {
            const QByteArray text = QStringLiteral("text %1 of record %2").arg(f).arg(random() % 100000).toUtf8();
            sqlite3_bind_text(insert, 2 + f, text.constData(), int(text.size()), SQLITE_TRANSIENT);
        }
        sqlite3_bind_int(insert, 7, int(random() % 1000));
        sqlite3_bind_int(insert, 8, id * 3);
        sqlite3_bind_int(insert, 9, 100000 + int(random() % 5000000));
        const QByteArray name = QStringLiteral("IMG_%1.JPG").arg(id, 6, 10, QLatin1Char('0')).toUtf8();
        sqlite3_bind_text(insert, 10, name.constData(), int(name.size()), SQLITE_TRANSIENT);
        if (sqlite3_step(insert) != SQLITE_DONE)
            return false;
        sqlite3_reset(insert);
    }
    sqlite3_finalize(insert);
    const bool ok = sqlite3_exec(db, "COMMIT", nullptr, nullptr, nullptr) == SQLITE_OK;
    sqlite3_close(db);
    return ok;
}

// The same records on PostgreSQL, made by the server itself.
bool FillPostgres(CCollectionDatabase& db, int records)
{
    QString texts;
    for (int f = 0; f < 5; ++f)
        texts += QStringLiteral("'text %1 of record ' || ((g * %2) % 100000), ").arg(f).arg(7919 + f);
    return db.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, Field2, Field3, Field4, Field5, NumField9, NumField10, "
                                     "DateField11, FileSize, ImageWidth, ImageHeight, BitsPerPixel, FileName, FileType, VolumeName, "
                                     "FileCreTime, FileModTime, RecModTime, RecCreTime) "
                                     "SELECT g, -1, %1(g * 31) % 1000, g * 3, '2004-05-06 07:08:09', 100000 + (g * 4099) % 5000000, "
                                     "640, 480, 24, 'IMG_' || lpad(g::text, 6, '0') || '.JPG', 'JPEG', 'disk', '2004-05-06 07:08:09', "
                                     "'2004-05-06 07:08:09', '2004-05-06 07:08:09', '2004-05-06 07:08:09' "
                                     "FROM generate_series(1, %2) AS g")
                          .arg(texts)
                          .arg(records))
        && db.Execute(QStringLiteral("ANALYZE KesData"));
}

// Every row and column as text, as the engine's own client library gives them; -1 on failure.
double PlainSQLiteRead(const QString& path, long* rows)
{
    sqlite3* plain = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &plain, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* all = nullptr;
    const auto start = Clock::now();
    sqlite3_prepare_v2(plain, "SELECT * FROM KesData ORDER BY ID", -1, &all, nullptr);
    *rows = 0;
    while (sqlite3_step(all) == SQLITE_ROW) {
        for (int c = 0; c < sqlite3_column_count(all); ++c)
            sqlite3_column_text(all, c);
        ++*rows;
    }
    sqlite3_finalize(all);
    const double time = Seconds(start);
    sqlite3_close(plain);
    return time;
}

double PlainPostgresRead(int port, long* rows)
{
    const QByteArray info = QStringLiteral("host=127.0.0.1 port=%1 dbname=postgres user=postgres").arg(port).toUtf8();
    PGconn* connection = PQconnectdb(info.constData());
    if (PQstatus(connection) != CONNECTION_OK) {
        PQfinish(connection);
        return -1;
    }
    const auto start = Clock::now();
    PGresult* result = PQexec(connection, "SELECT * FROM KesData ORDER BY ID");
    *rows = PQresultStatus(result) == PGRES_TUPLES_OK ? PQntuples(result) : -1;
    std::size_t bytes = 0;
    for (long r = 0; r < *rows; ++r)
        for (int c = 0; c < PQnfields(result); ++c)
            bytes += std::strlen(PQgetvalue(result, int(r), c));
    PQclear(result);
    const double time = Seconds(start);
    PQfinish(connection);
    return bytes > 0 ? time : -1;
}

// The time of one open of the whole collection; -1 on failure.
double TimeOpen(CCollectionDatabase& db, int* count)
{
    CKesSet set(&db);
    const auto start = Clock::now();
    if (!set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(set.LastError()));
        return -1;
    }
    const double time = Seconds(start);
    *count = set.GetCount();
    return time;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    kes::bench::DatabaseApp app;
    const int records = argc > 1 ? std::atoi(argv[1]) : 100000;
    const int positions = argc > 2 ? std::atoi(argv[2]) : 10000;

    kes::bench::PrepareDatabase();

    QTemporaryDir dir;
    const QString path = dir.filePath(QStringLiteral("bench.db"));
    {
        CCollectionDatabase db;
        if (!kes::bench::CreateSQLiteCollection(db, path))
            return 1;
    }
    auto filling = Clock::now();
    if (!Fill(path, records)) {
        std::fprintf(stderr, "the records could not be written\n");
        return 1;
    }
    std::printf("records written on SQLite: %d in %.2f s\n", records, Seconds(filling));

    CCollectionDatabase db;
    db.m_strDriver = QStringLiteral("SQLite3");
    db.m_strConnectAttributes = qEnvironmentVariable("KES_BENCH_CONNECT", QStringLiteral("DRIVER={SQLite3};"));
    db.m_strDatabasePath = path;
    if (!db.Connect())
        return 1;

    kes::test::PostgresServer* server = kes::bench::StartPostgres();
    if (!server)
        return 1;
    CCollectionDatabase pg;
    filling = Clock::now();
    if (!kes::bench::CreatePostgresCollection(pg, *server))
        return 1;
    if (!FillPostgres(pg, records)) {
        std::fprintf(stderr, "the records could not be written on PostgreSQL: %s\n", qPrintable(CCollectionDatabase::LastError()));
        return 1;
    }
    std::printf("records written on PostgreSQL: %d in %.2f s\n", records, Seconds(filling));

    // The opens and the plain reads in turns, so that the machine's other load falls on all.
    constexpr int kPasses = 3;
    double open = 1e9, plain = 1e9, pgOpen = 1e9, pgPlain = 1e9;
    int count = 0, pgCount = 0;
    long rows = 0, pgRows = 0;
    for (int pass = 0; pass < kPasses; ++pass) {
        open = std::min(open, TimeOpen(db, &count));
        plain = std::min(plain, PlainSQLiteRead(path, &rows));
        pgOpen = std::min(pgOpen, TimeOpen(pg, &pgCount));
        pgPlain = std::min(pgPlain, PlainPostgresRead(server->Port(), &pgRows));
    }
    if (open < 0 || plain < 0 || pgOpen < 0 || pgPlain < 0)
        return 1;

    CKesSet set(&db);
    if (!set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(set.LastError()));
        return 1;
    }
    std::vector<int> columns;
    for (const char* f : kFields)
        columns.push_back(set.FindColumn(QLatin1String(f)));
    // What a view does after a jump: one page of 66 records in the middle, none read yet.
    std::size_t checksum = 0;
    const auto paging = Clock::now();
    for (int p = set.GetCount() / 2; p < std::min(set.GetCount(), set.GetCount() / 2 + 66); ++p) {
        if (!set.MoveToPosition(p))
            return 1;
        for (int c : columns)
            checksum += size_t(set.GetFieldText(c).size());
    }
    const double pageTime = Seconds(paging);

    std::mt19937 random(11);
    std::vector<int> chosen(static_cast<std::size_t>(positions));
    for (int& p : chosen)
        p = int(random() % unsigned(set.GetCount()));
    std::vector<std::int32_t> ids;
    for (int p : chosen)
        ids.push_back(set.GetIDAt(p));

    // The first pass reads the rows it meets (the open read only the identifiers); the second
    // finds them read.
    double firstTime = 0, setTime = 0;
    for (double* time : {&firstTime, &setTime}) {
        auto reading = Clock::now();
        for (int p : chosen) {
            if (!set.MoveToPosition(p))
                return 1;
            for (int c : columns)
                checksum += size_t(set.GetFieldText(c).size());
        }
        *time = Seconds(reading);
    }

    // The same rows through SQLite itself: one prepared query by identifier, five columns read
    // as text.
    sqlite3* plainDb = nullptr;
    sqlite3_open_v2(path.toUtf8().constData(), &plainDb, SQLITE_OPEN_READONLY, nullptr);
    sqlite3_stmt* byId = nullptr;
    sqlite3_prepare_v2(plainDb, "SELECT Field1, Field2, NumField9, DateField11, FileName FROM KesData WHERE ID = ?", -1, &byId,
                       nullptr);
    std::size_t plainChecksum = 0;
    auto plainReading = Clock::now();
    for (std::int32_t id : ids) {
        sqlite3_bind_int(byId, 1, id);
        if (sqlite3_step(byId) == SQLITE_ROW)
            for (int c = 0; c < 5; ++c)
                plainChecksum += size_t(QString::fromUtf8(reinterpret_cast<const char*>(sqlite3_column_text(byId, c))).size());
        sqlite3_reset(byId);
    }
    const double plainTime = Seconds(plainReading);
    sqlite3_finalize(byId);
    sqlite3_close(plainDb);

    std::printf("best of %d passes, taken in turns:\n", kPasses);
    std::printf("SQLite open of %d records:      %8.3f s   (SQLite reading every row: %.3f s, ratio %.1f)\n", count, open,
                plain, open / plain);
    std::printf("PostgreSQL open of %d records:  %8.3f s   (libpq reading every row: %.3f s, ratio %.1f)\n", pgCount, pgOpen,
                pgPlain, pgOpen / pgPlain);
    std::printf("SQLite, a page of 66 records in the middle, 5 fields each:  %8.3f s\n", pageTime);
    std::printf("SQLite, %d positions, 5 fields each, rows read on the way: %8.3f s\n", positions, firstTime);
    std::printf("the same positions again, rows already read:                %8.3f s\n", setTime);
    std::printf("the same rows through SQLite:                               %8.3f s\n", plainTime);
    std::printf("ratios:                                                     %8.2f and %.2f\n", firstTime / plainTime,
                setTime / plainTime);
    if (checksum == 0 || rows != records || pgRows != records || count != records || pgCount != records)
        std::printf("(warning: %zu / %zu characters, %ld and %ld rows)\n", checksum, plainChecksum, rows, pgRows);
    return 0;
}
