// Adding a folder of large JPEGs to a new SQLite collection, file by file as the intake does
// (CKesDoc::AddImageFile, without the dialog), normal and fast, beside making the same files'
// thumbnails alone (DIB::LoadThumbnail) in the same run. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_addfiles [count]      (default 1000 files)
//
// Makes `count` 4000 x 3000 (12-megapixel) JPEGs in a temporary folder (a few different
// pictures, copied under distinct names), warms the page cache, then prints files per second
// for each pass and what adding costs beyond the thumbnail. The figure to aim at: the database
// and bookkeeping part under 25% of the thumbnail's cost.

#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"

#include "platform/framework/EventHost.h"

#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QTemporaryDir>

#include <algorithm>
#include <chrono>
#include <cstdio>
#include <memory>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

constexpr int kDistinctPictures = 16;

// A new, empty collection in the folder; null when it cannot be made.
std::unique_ptr<CKesDoc> NewCollection(const QTemporaryDir& dir, const QString& name)
{
    auto doc = std::make_unique<CKesDoc>();
    doc->m_db.m_strDataSource = QStringLiteral("Orn Access");
    doc->m_db.m_strDriver = QStringLiteral("SQLite3");
    if (!doc->OpenNewDatabase(dir.filePath(name + QStringLiteral(".kes")))) {
        std::fprintf(stderr, "the collection could not be made: %s\n", qPrintable(CCollectionDatabase::LastError()));
        return nullptr;
    }
    return doc;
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
    kes::bench::PrepareEnvironment(dir);
    platform::framework::EventHost host(argc, argv);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    kes::bench::PrepareProgram(dir, KES_BUILD_RESOURCE_DIR);
    theApp.m_nAcquireThumbSize = 128;

    // The files: a few different pictures, copied under as many names as asked for.
    const QString folder = dir.filePath(QStringLiteral("pictures"));
    QDir().mkpath(folder);
    const int distinct = std::min(count, kDistinctPictures);
    std::printf("making %d JPEGs of 4000 x 3000 (%d different pictures)...\n", count, distinct);
    QStringList files;
    for (int i = 0; i < count; ++i) {
        const QString path = folder + QStringLiteral("/IMG_%1.jpg").arg(i, 5, 10, QLatin1Char('0'));
        if (i < distinct) {
            DIB dib;
            if (!dib.CreateFromBitmap(kes::bench::Scene(i)) || !dib.SaveAsJpeg(path, 90))
                return 1;
        } else if (!QFile::copy(files[i % distinct], path)) {
            return 1;
        }
        files << path;
    }
    for (const QString& file : files) {  // the page cache holds every file from here on
        QFile f(file);
        if (f.open(QIODevice::ReadOnly))
            while (!f.read(1 << 20).isEmpty()) {
            }
    }
    { DIB warm; warm.LoadThumbnail(files.first(), 128, 128); }

    std::unique_ptr<CKesDoc> normal = NewCollection(dir, QStringLiteral("normal"));
    std::unique_ptr<CKesDoc> fast = normal ? NewCollection(dir, QStringLiteral("fast")) : nullptr;
    if (!fast)
        return 1;
    // The three passes take turns file by file, so that the machine's changing speed weighs on
    // all of them alike.
    double thumbs = 0, added = 0, addedFast = 0;
    for (const QString& file : files) {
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
    const auto reopening = Clock::now();
    if (!fast->m_mainSet.Open())  // what the intake does after a fast batch
        return 1;
    addedFast += Seconds(reopening);

    auto line = [&](const char* what, double seconds) {
        std::printf("%-28s %8.1f files/s  %7.2f ms per file", what, count / seconds, seconds * 1000 / count);
        if (seconds != thumbs)
            std::printf("  beyond the thumbnail: %6.2f ms per file = %5.1f%%", (seconds - thumbs) * 1000 / count,
                        100 * (seconds - thumbs) / thumbs);
        std::printf("\n");
    };
    std::printf("files: %d\n", count);
    line("thumbnails only", thumbs);
    line("normal add", added);
    line("fast add", addedFast);
    std::printf("records: %d (normal), %d (fast)\n", normal->m_mainSet.GetCount(), fast->m_mainSet.GetCount());
    normal.release()->OnCloseDocument();  // each deletes itself
    fast.release()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
