// A collection shared on PostgreSQL: 100 thumbnail reads, 100 path reads, and opening the main
// record set of a collection with many long-text tables, on a private server started for the
// run (the same one the tests use). Run by hand:
//
//     kes_bench_shared [records] [long-text tables]
//
// The figures to aim at: thumbnail reads close to the embedded engine's (about 0.13 s for 100),
// and the open well under a second.

#include "BenchDatabase.h"
#include "BenchSupport.h"

#include "database/CollectionDatabase.h"
#include "database/KesSet.h"
#include "media/DIB.h"

#include <QBuffer>
#include <QCoreApplication>
#include <QImage>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

template <typename F>
double Best(int runs, F work)
{
    double best = 1e9;
    for (int i = 0; i < runs; ++i) {
        const auto start = Clock::now();
        if (!work())
            return -1;
        best = std::min(best, Seconds(start));
    }
    return best;
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication qapp(argc, argv);
    kes::bench::DatabaseApp app;
    const int records = argc > 1 ? std::atoi(argv[1]) : 2000;
    const int tables = argc > 2 ? std::atoi(argv[2]) : 20;
    kes::bench::PrepareDatabase();
    kes::test::PostgresServer* server = kes::bench::StartPostgres();
    if (!server)
        return 1;

    CCollectionDatabase db;
    if (!kes::bench::CreatePostgresCollection(db, *server))
        return 1;
    for (int t = 1; t < tables; ++t)
        db.Execute(QStringLiteral("CREATE TABLE KesLT%1 (ID INTEGER NOT NULL, DESCTEXT BYTEA)").arg(t, 2, 10, QLatin1Char('0')));

    QImage picture(96, 72, QImage::Format_RGB32);
    picture.fill(Qt::darkCyan);
    QByteArray jpeg;
    QBuffer buffer(&jpeg);
    buffer.open(QIODevice::WriteOnly);
    picture.save(&buffer, "JPEG");
    const QString hex = QString::fromLatin1(jpeg.toHex());
    db.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, FileName) SELECT g, -1, 'text ' || (g % 97), "
                              "'IMG_' || g || '.JPG' FROM generate_series(1, %1) AS g")
                   .arg(records));
    db.Execute(QStringLiteral("INSERT INTO KesThum (ID, THUMBDATA) SELECT g, decode('%1', 'hex') FROM generate_series(1, %2) AS g")
                   .arg(hex)
                   .arg(records));
    db.Execute(QStringLiteral("INSERT INTO KesPath (ID, VOLUMENAME, LOCATION) SELECT g, 'disk', '/pictures/IMG_' || g || '.JPG' "
                              "FROM generate_series(1, %1) AS g")
                   .arg(records));

    CKesSet set(&db);
    const double open = Best(5, [&] { return set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData")); });
    if (open < 0) {
        std::fprintf(stderr, "open failed: %s\n", qPrintable(set.LastError()));
        return 1;
    }
    const double thumbs = Best(3, [&] {
        for (int id = 1; id <= 100; ++id) {
            DIB image;
            if (!set.ReadThumbnail(id, image))
                return false;
        }
        return true;
    });
    const double paths = Best(3, [&] {
        for (int id = 1; id <= 100; ++id) {
            QString location, volume;
            if (!set.ReadPath(id, location, volume))
                return false;
        }
        return true;
    });
    std::printf("open of %d records, %d long-text tables: %7.3f s\n", set.GetCount(), tables, open);
    std::printf("100 thumbnail reads:                       %7.3f s\n", thumbs);
    std::printf("100 path reads:                            %7.3f s\n", paths);
    return thumbs < 0 || paths < 0 ? 1 : 0;
}
