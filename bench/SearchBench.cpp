// A field search and a keyword search over a large collection on SQLite, beside the same SQL run
// straight on the connection.
//
//   kes_bench_search [records]      (default 100000)
//
// Makes a collection of `records` records in a temporary folder (the preselected layout, a
// title in Field1, 50 keywords with three links per record), opens its main record set, then
// times each search through the record set operations (CKesSet narrowed to the result) and the
// statement the operation runs, read row by row through ODBC into a list of identifiers. Prints
// the best of 15 runs in milliseconds and the ratio.

#include "BenchDatabase.h"

#include "database/CollectionDatabase.h"
#include "database/DirectQuery.h"
#include "database/KesSet.h"
#include "database/KeywordOperations.h"
#include "database/Search.h"
#include "database/SearchSql.h"
#include "database/SearchText.h"
#include "database/Transaction.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QStringList>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <functional>

namespace {

constexpr int kRuns = 15;
constexpr int kKeywords = 50;

double Best(const std::function<void()>& prepare, const std::function<void()>& run)
{
    double best = 1e300;
    for (int i = 0; i < kRuns; ++i) {
        prepare();
        QElapsedTimer timer;
        timer.start();
        run();
        best = std::min(best, double(timer.nsecsElapsed()) / 1e6);
    }
    return best;
}

bool Fill(CCollectionDatabase& db, int records)
{
    CTransaction transaction(db.Connection());
    QStringList rows;
    for (int k = 1; k <= kKeywords; ++k)
        rows << QStringLiteral("(%1, 'keyword %1')").arg(k);
    if (!db.Execute(QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES ") + rows.join(QLatin1Char(','))))
        return false;
    for (int from = 1; from <= records; from += 500) {
        QStringList data, links;
        for (int id = from; id < from + 500 && id <= records; ++id) {
            data << QStringLiteral("(%1, -1, 'Picture %2 of the trip', %3, 'file%1.jpg')").arg(id).arg(id * 7919 % 100000).arg(id % 1000);
            for (int j = 0; j < 3; ++j)
                links << QStringLiteral("(%1, %2)").arg(id).arg((id * 3 + j * 17) % kKeywords + 1);
        }
        if (!db.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, NumField9, FileName) VALUES ") + data.join(QLatin1Char(',')))
            || !db.Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES ") + links.join(QLatin1Char(','))))
            return false;
    }
    return transaction.Commit();
}

}  // namespace

int main(int argc, char** argv)
{
    QCoreApplication app(argc, argv);
    kes::bench::DatabaseApp kesApp;
    const int records = argc > 1 ? std::max(1, atoi(argv[1])) : 100000;
    kes::bench::PrepareDatabase();

    QTemporaryDir dir;
    CCollectionDatabase db;
    if (!kes::bench::CreateSQLiteCollection(db, dir.filePath(QStringLiteral("bench.db"))))
        return 1;
    if (!Fill(db, records)) {
        std::fprintf(stderr, "the records could not be written: %s\n", qPrintable(CCollectionDatabase::LastError()));
        return 1;
    }
    CKesSet set(&db);
    if (!set.Open(platform::odbc::OpenType::Snapshot, QStringLiteral("SELECT * FROM KesData"))) {
        std::fprintf(stderr, "could not open the record set: %s\n", qPrintable(set.LastError()));
        return 1;
    }
    std::printf("%d records, %d keyword links; best of %d runs\n", set.GetCount(), records * 3, kRuns);

    auto report = [](const char* what, double ours, double direct, int found) {
        std::printf("%-16s %8.2f ms   direct SQL %8.2f ms   ratio %.2f   (%d records found)\n", what, ours, direct,
                    ours / direct, found);
    };
    std::vector<std::int32_t> ids;

    // Field search: a pattern on a text column (case-insensitive), through the operation and direct.
    QString where;
    AppendSearchCondition(where, db.Dialect(), SearchConnector::None,
                          {QStringLiteral("Field1"), SearchColumnKind::Text, SearchOperator::Contains, {QStringLiteral("picture 12")}});
    const QString fieldSql = QStringLiteral("SELECT ID FROM KesData WHERE ") + where;
    const double fieldOurs = Best([&] { set.ClearSearch(); }, [&] { SearchFields(set, where); });
    const int fieldFound = set.GetCount();
    const double fieldDirect = Best([] {}, [&] { QueryIdentifiers(&db, fieldSql, &ids); });
    report("field search", fieldOurs, fieldDirect, fieldFound);

    // Keyword search: records with keyword 7, through the operation (keyword looked up, links
    // read, the visible list narrowed) and the statement it runs for the links.
    const QString keywords = KeywordTermText(SearchConnector::And, false, QStringLiteral("keyword 7"));
    const QString keywordSql = QStringLiteral("SELECT ID, KID FROM KesK2ID WHERE KID IN (7) ORDER BY ID, KID");
    KeywordQuery query;
    const double keywordOurs = Best([&] { set.ClearSearch(); }, [&] { SearchKeywords(set, keywords, query); });
    const int keywordFound = set.GetCount();
    std::vector<std::pair<std::int32_t, std::int32_t>> pairs;
    const double keywordDirect = Best([] {}, [&] { QueryIdentifierPairs(&db, keywordSql, &pairs); });
    report("keyword search", keywordOurs, keywordDirect, keywordFound);
    return 0;
}
