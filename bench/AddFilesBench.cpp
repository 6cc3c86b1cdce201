// Adding a folder of large JPEGs to a new SQLite collection as the intake does, without its
// dialog, beside making the same files' thumbnails alone (DIB::LoadThumbnail) in the same run:
// file by file on this thread (CKesDoc::AddImageFile), normal and fast, then the whole list
// with the pictures decoded ahead by 1, 8 and `workers` threads (CKesDoc::AddFileList). Run by
// hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_addfiles [count] [workers]
//
// (default 1000 files, workers one per core). Makes `count` 4000 x 3000 (12-megapixel) JPEGs
// in a temporary folder (a few different pictures, copied under distinct names), warms the
// page cache, then prints files per second for each pass, what adding on one thread costs
// beyond the thumbnail, and the speed-up of 8 decoding threads over one thread doing it all.
// The passes take turns batch by batch, so that a shared machine's changing speed weighs on
// all of them alike. The figures to aim at: the database and bookkeeping part under 10% of the
// thumbnail's cost; at least 4 times the files per second on 8 cores.
//
// Closing note (Release, 200 files, a shared 15-core machine at a load of 18 to 29):
//   before: thumbnails 25.6 ms a file, adding 2.78 ms beyond it = 10.8% (collection in
//   /dev/shm); 5.3 ms = 24% on disk. Each file was read whole three times (facts, pixels,
//   facts again for the record) and its record inserted blank, then updated.
//   after: thumbnails 22.8 ms (one read), adding 1.79 ms beyond = 7.9% in /dev/shm. On disk
//   the part beyond is the commit's sync of each file's transaction (3 to 14 ms with the
//   disk shared), which the transaction per file keeps.
//   8 decoding threads: 4.2 times one thread doing it all at a load of 18, 2.3 to 3.1 at a
//   load of 25 to 29 (the cores were taken); with 8 threads the main thread's writes, the
//   sync above all, are what is left.
// ThreadSanitizer (-fsanitize=thread, TSAN_OPTIONS=suppressions=bench/tsan-qt.supp): the
// intake and thumbnail cache tests (AddFilesTest.*, ThumbCache*) and the view tests
// (ThumbView*) report nothing. The suppressions leave out what Qt, not built with the
// sanitizer, does inside itself; not run in CI.

#include "BenchPictures.h"
#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"


#include <QCoreApplication>
#include <QDir>
#include <QThread>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

constexpr int kBatch = 100;   // files per turn of the passes

// A new, empty collection in the folder; null when it cannot be made.
std::unique_ptr<CKesDoc> NewCollection(const QTemporaryDir& dir, const QString& name)
{
    auto doc = std::make_unique<CKesDoc>();
    return kes::bench::OpenNewCollection(*doc, dir.filePath(name + QStringLiteral(".kes"))) ? std::move(doc) : nullptr;
}

// Adds one file; the seconds it took, or a negative number when it failed.
double AddOne(CKesDoc& doc, const QString& file, bool fast)
{
    const auto start = Clock::now();
    if (doc.AddImageFile(file, -1, false, false, fast) <= 0) {
        std::fprintf(stderr, "%s not added: %s\n", qPrintable(file), qPrintable(doc.m_strAddError));
        return -1;
    }
    return Seconds(start);
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    theApp.m_nAcquireThumbSize = 128;

    // The files: a few different pictures, copied under as many names as asked for.
    const QStringList files =
        kes::bench::MakePictures(dir.filePath(QStringLiteral("pictures")), count, kes::bench::kDistinctPictures);
    if (files.isEmpty())
        return 1;
    kes::bench::WarmFiles(files);  // the page cache holds every file from here on
    { DIB warm; warm.LoadThumbnail(files.first(), 128, 128); }

    const int allCores = argc > 2 ? std::max(1, std::atoi(argv[2])) : std::max(1, QThread::idealThreadCount());
    std::unique_ptr<CKesDoc> normal = NewCollection(dir, QStringLiteral("normal"));
    std::unique_ptr<CKesDoc> fast = normal ? NewCollection(dir, QStringLiteral("fast")) : nullptr;
    if (!fast)
        return 1;
    // The passes with decoding threads: their count, whether fast, their collection and time.
    struct Pooled {
        int workers;
        bool fast;
        std::unique_ptr<CKesDoc> doc;
        double seconds = 0;
    };
    std::vector<Pooled> pooled;
    for (const auto& [workers, isFast] : std::vector<std::pair<int, bool>>{{1, false}, {8, false}, {allCores, false}, {8, true}}) {
        const QString name = QStringLiteral("pool%1%2").arg(workers).arg(isFast ? QStringLiteral("fast") : QString());
        pooled.push_back({workers, isFast, NewCollection(dir, name)});
        if (!pooled.back().doc)
            return 1;
    }

    double thumbs = 0, added = 0, addedFast = 0;
    for (int from = 0; from < count; from += kBatch) {
        const QStringList batch = files.mid(from, kBatch);
        // Thumbnail alone, normal and fast add take turns file by file.
        for (const QString& file : batch) {
            auto start = Clock::now();
            DIB dib;
            if (!dib.LoadThumbnail(file, 128, 128)) {
                std::fprintf(stderr, "thumbnail failed: %s\n", qPrintable(file));
                return 1;
            }
            thumbs += Seconds(start);
            const double one = AddOne(*normal, file, false), oneFast = AddOne(*fast, file, true);
            if (one < 0 || oneFast < 0)
                return 1;
            added += one;
            addedFast += oneFast;
        }
        for (Pooled& p : pooled) {
            const auto start = Clock::now();
            const int n = p.doc->AddFileList(batch, false, false, p.fast, p.workers);
            p.seconds += Seconds(start);
            if (n != int(batch.size())) {
                std::fprintf(stderr, "%d workers: %d of %d files added: %s\n", p.workers, n, int(batch.size()),
                             qPrintable(p.doc->m_strAddError));
                return 1;
            }
        }
    }
    const auto reopening = Clock::now();
    if (!fast->m_mainSet.Open())  // what the intake does after a fast batch
        return 1;
    addedFast += Seconds(reopening);

    auto line = [&](const QString& what, double seconds, bool beyond) {
        std::printf("%-32s %8.1f files/s  %7.2f ms per file", qPrintable(what), count / seconds, seconds * 1000 / count);
        if (beyond)
            std::printf("  beyond the thumbnail: %6.2f ms per file = %5.1f%%", (seconds - thumbs) * 1000 / count,
                        100 * (seconds - thumbs) / thumbs);
        std::printf("\n");
    };
    std::printf("files: %d; cores: %d\n", count, QThread::idealThreadCount());
    line(QStringLiteral("thumbnails only"), thumbs, false);
    line(QStringLiteral("normal add, this thread"), added, true);
    line(QStringLiteral("fast add, this thread"), addedFast, true);
    double eight = 0, one = 0;
    for (const Pooled& p : pooled) {
        line(QStringLiteral("%1 add, %2 decoding thread%3").arg(p.fast ? QStringLiteral("fast") : QStringLiteral("normal"))
                 .arg(p.workers).arg(p.workers == 1 ? QString() : QStringLiteral("s")),
             p.seconds, false);
        if (!p.fast && p.workers == 8)
            eight = p.seconds;
        if (!p.fast && p.workers == 1)
            one = p.seconds;
    }
    std::printf("speed-up on 8 cores: %.2f (over one thread doing it all; %.2f over one decoding thread)\n",
                added / eight, one / eight);
    std::printf("records: %d (normal), %d (fast)", normal->m_mainSet.GetCount(), fast->m_mainSet.GetCount());
    for (const Pooled& p : pooled)
        std::printf(", %d", p.doc->m_mainSet.GetCount());
    std::printf("\n");
    for (Pooled& p : pooled)
        p.doc.release()->OnCloseDocument();
    normal.release()->OnCloseDocument();  // each deletes itself
    fast.release()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
