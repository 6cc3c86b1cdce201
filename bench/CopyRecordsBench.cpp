// Copying records between two SQLite collections as the program does (CKesDoc::
// CopyRecordsBetweenDocuments, the question answered and the mapping scripted), with two
// portfolio windows of the target open, beside writing the same rows with prepared inserts in
// one transaction, in the same run. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_copyrecords [count]      (default 1000 records)
//
// Each record carries a thumbnail of about 6 KB, two long texts and three keywords. Three
// rounds, each into fresh collections, the two ways taking turns; the best of each is printed
// with their ratio. The figure to aim at: the copy under 3 times the plain inserts.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/DirectQuery.h"
#include "database/Transaction.h"
#include "document/FieldMapDlg.h"
#include "document/KesDoc.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"
#include "platform/odbc/Statement.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;
using platform::odbc::Param;

constexpr int kRounds = 3;
// Keywords are numbered 1 to 50; MakeRows picks its links from that range and WriteRows inserts
// the same numbers.
constexpr int kKeywords = 50;

// A view that ignores updates, so the open windows are there to be notified but add no redrawing
// of their own to the copy's time.
class QuietView : public platform::framework::View {
public:
    void OnUpdate(platform::framework::View*, platform::framework::LPARAM, platform::framework::Object*) override {}
};

// Not owned here: the application holds the template. main() sets it before the first
// MakeCollection, which dereferences it.
platform::framework::DocTemplate* g_template = nullptr;

// A new collection with a second long-text table, closed again; its collection file.
QString MakeCollection(const QTemporaryDir& dir, const QString& name)
{
    const QString path = dir.filePath(name + QStringLiteral(".kes"));
    // Runs inside the transaction of kes::bench::MakeCollection. If either statement fails, both
    // are rolled back and the path comes back empty.
    const double made = kes::bench::MakeCollection(*g_template, path, [](CKesDoc& doc) {
        return doc.m_db.Execute(QStringLiteral("CREATE TABLE KesLT01 (ID INTEGER NOT NULL, DESCTEXT BLOB)"))
            && doc.m_db.Execute(QStringLiteral("CREATE UNIQUE INDEX KesLT01K ON KesLT01(ID)"));
    });
    return made < 0 ? QString() : path;
}

// Goes through the application, so a path with a portfolio suffix can be opened as well. Null when
// what opens is not a CKesDoc.
CKesDoc* Open(const QString& path)
{
    return dynamic_cast<CKesDoc*>(theApp.OpenDocumentFile(path));
}

// One record's rows, as both ways write them.
struct Row {
    std::int32_t id;
    QString title;
    QByteArray location;
    QByteArray thumb;
    QByteArray text1;
    QByteArray text2;
    std::int32_t kids[3];
};

std::vector<Row> MakeRows(int count)
{
    std::vector<Row> rows;
    // Filler bytes, not a picture: `i * 31` cut to 8 bits, so byte 9 is 279 - 256 = 23. The
    // pattern repeats every 256 bytes.
    QByteArray thumb(6000, '\0');
    for (int i = 0; i < thumb.size(); ++i)
        thumb[i] = char((i * 31) & 0xFF);
    for (int i = 1; i <= count; ++i) {
        // Both texts are stored with a closing zero byte, which counts towards their length.
        Row r{i, QStringLiteral("Picture %1").arg(i), QStringLiteral("/pictures/2024/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0')).toUtf8(),
              thumb, QByteArray("A description of the picture, a few words long.") + QByteArray::number(i) + '\0',
              QByteArray(300, 'n') + '\0', {1 + i % kKeywords, 1 + (i * 7) % kKeywords, 1 + (i * 13) % kKeywords}};
        // Keeps a record's three keywords distinct. Record 25 would get 26 three times and gets
        // 26, 1 and 3 instead; record 50 would get 1 three times and gets 1, 2 and 3. The tests on
        // `kids[0]` keep the replacements from meeting it.
        if (r.kids[1] == r.kids[0] || r.kids[2] == r.kids[0] || r.kids[2] == r.kids[1])
            r.kids[1] = r.kids[0] == 1 ? 2 : 1, r.kids[2] = r.kids[0] == 3 ? 4 : 3;
        rows.push_back(r);
    }
    return rows;
}

// The rows written with prepared inserts in one transaction (the keywords, when asked, first).
bool WriteRows(CCollectionDatabase* db, const std::vector<Row>& rows, bool keywords)
{
    CTransaction transaction(db->Connection());
    // One statement per table, given the same SQL for every row, so that only the parameters
    // change.
    platform::odbc::Statement data(db->Connection()), path(db->Connection()), thumb(db->Connection()),
        text1(db->Connection()), text2(db->Connection()), link(db->Connection());
    if (keywords)
        for (int k = 1; k <= kKeywords; ++k)
            if (!ExecuteBound(db, QStringLiteral("INSERT INTO KesKeys (KID, KEYWORD) VALUES (?, ?)"), {Param{k}, Param{QStringLiteral("keyword %1").arg(k)}}))
                return false;
    const platform::odbc::Timestamp when{2024, 5, 6, 7, 8, 9, 0};
    for (const Row& r : rows) {
        // The chain stops at the first insert that is refused, and `ok` then keeps the keyword
        // loop from running. The function returns before it reaches Commit.
        bool ok = data.Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, Field1, FileName, FileSize, ImageWidth, ImageHeight, "
                                              "BitsPerPixel, FileModTime, RecCreTime) VALUES (?, ?, ?, ?, ?, ?, ?, ?, ?, ?)"),
                               {Param{r.id}, Param{std::int32_t(-1)}, Param{r.title}, Param{QStringLiteral("IMG.jpg")},
                                Param{std::int32_t(123456)}, Param{std::int32_t(4000)}, Param{std::int32_t(3000)},
                                Param{std::int32_t(24)}, Param{when}, Param{when}})
            && path.Execute(QStringLiteral("INSERT INTO KesPath (ID, VOLUMENAME, LOCATION) VALUES (?, ?, ?)"),
                            {Param{r.id}, Param{QStringLiteral("disk")}, Param{r.location, 12}})
            && thumb.Execute(QStringLiteral("INSERT INTO KesThum (ID, THUMBDATA) VALUES (?, ?)"), {Param{r.id}, Param{r.thumb}})
            && text1.Execute(QStringLiteral("INSERT INTO KesText (ID, DESCTEXT) VALUES (?, ?)"), {Param{r.id}, Param{r.text1}})
            && text2.Execute(QStringLiteral("INSERT INTO KesLT01 (ID, DESCTEXT) VALUES (?, ?)"), {Param{r.id}, Param{r.text2}});
        for (int k = 0; ok && k < 3; ++k)
            ok = link.Execute(QStringLiteral("INSERT INTO KesK2ID (ID, KID) VALUES (?, ?)"), {Param{r.id}, Param{r.kids[k]}});
        if (!ok) {
            std::fprintf(stderr, "a row was refused: %s\n", qPrintable(data.LastError() + path.LastError() + link.LastError()));
            return false;
        }
    }
    // The commit belongs to the work, so a caller that times this function measures it too.
    return transaction.Commit();
}

}  // namespace

// Fills one source collection, then in each round times a copy out of it and a plain write of the
// same rows, both into new collections. Making and opening the collections stays outside both
// timings. A failing step ends the run with exit code 1, so the closing figures appear only when
// all rounds succeeded.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    // Text that is not a number becomes 0 in atoi and is raised to 1, so there is at least one
    // record to divide by.
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;
    // Replaces the handler that Program installed, which answers OK. The copy's question needs a
    // yes; yes/no boxes are answered without being printed, others still show their text.
    platform::framework::SetMessageBoxHandler([](const platform::framework::MessageBoxRequest& r) {
        if (!(r.type & platform::framework::MB_YESNO))
            std::fprintf(stderr, "%s\n", qPrintable(r.text));
        return platform::framework::IDYES;
    });
    // Answers in place of the field mapping dialog, so that the copy runs without a user. It stays
    // in force until it is cleared at the end of main().
    SetFieldMapScript([](CFieldMapModel& model) {
        model.PairByPosition();
        return true;
    });
    // A plain frame and the quiet view instead of the thumbnail window, whose own work would
    // otherwise be mixed into the copy's time.
    g_template = theApp.AddDocTemplate(std::make_unique<platform::framework::DocTemplate>(
        13, [] { return new CKesDoc; }, [] { return new platform::framework::ChildFrame; }, [] { return new QuietView; }));

    const std::vector<Row> rows = MakeRows(count);
    CKesDoc* source = Open(MakeCollection(dir, QStringLiteral("source")));
    // The rows go straight into the database, past the document, so its main set is opened
    // afterwards.
    if (!source || !WriteRows(source->GetRootDatabase(), rows, true) || !source->m_mainSet.Open())
        return 1;
    std::vector<std::int32_t> ids;
    for (const Row& r : rows)
        ids.push_back(r.id);

    // Larger than any real round, so the first round's time replaces it.
    double best = 1e9, bestPlain = 1e9;
    for (int round = 0; round < kRounds; ++round) {
        // The copy, into a collection with two portfolio windows open.
        const QString target = MakeCollection(dir, QStringLiteral("copy%1").arg(round));
        CKesDoc* here = Open(target);
        if (!here)
            return 1;
        // The portfolios are entered before the two opens below, which ask for them by name in the
        // path's suffix.
        here->m_db.Execute(QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'One')"));
        here->m_db.Execute(QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (2, 'Two')"));
        CKesDoc* one = Open(target + QStringLiteral("(Portfolio One)"));
        CKesDoc* two = Open(target + QStringLiteral("(Portfolio Two)"));
        if (!one || !two)
            return 1;
        std::vector<std::int32_t> out;
        auto start = Clock::now();
        // Success needs both a true result and as many new records as were asked for; a partial
        // copy must not be timed as a whole one.
        if (!here->CopyRecordsBetweenDocuments(source, ids, out) || int(out.size()) != count) {
            std::fprintf(stderr, "the copy failed (%zu records)\n", out.size());
            return 1;
        }
        const double copied = Seconds(start);
        best = std::min(best, copied);

        // The same rows with prepared inserts into a fresh collection.
        CKesDoc* plain = Open(MakeCollection(dir, QStringLiteral("plain%1").arg(round)));
        if (!plain)
            return 1;
        // Restarted only now, so that making and opening the plain collection is not counted.
        start = Clock::now();
        if (!WriteRows(plain->GetRootDatabase(), rows, true))
            return 1;
        const double written = Seconds(start);
        bestPlain = std::min(bestPlain, written);
        std::printf("round %d: copy %.3f s, prepared inserts %.3f s\n", round + 1, copied, written);
        // Closes every document, the source included, so that no windows pile up from round to
        // round. The posted deletions are carried out next, after which `source`, `here`, `one`,
        // `two` and `plain` no longer point to anything; the source is therefore opened again.
        theApp.CloseAllDocuments(false);
        QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        source = Open(dir.filePath(QStringLiteral("source.kes")));
        if (!source)
            return 1;
    }
    std::printf("records: %d, each with a thumbnail of %lld bytes, two long texts and three keywords\n", count,
                static_cast<long long>(rows.front().thumb.size()));
    std::printf("copy between collections (two portfolio windows open): %8.1f records/s  %6.3f ms per record\n",
                count / best, best * 1000 / count);
    std::printf("prepared inserts in one transaction:                 %8.1f records/s  %6.3f ms per record\n",
                count / bestPlain, bestPlain * 1000 / count);
    // Compares the best copy with the best plain write, which may come from different rounds: 0.30
    // s against 0.12 s gives 2.50.
    std::printf("ratio: %.2f (aim: under 3)\n", best / bestPlain);
    // Also closes the source that the last round opened again.
    theApp.CloseAllDocuments(false);
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    SetFieldMapScript({});
    return 0;
}
