// An image card of large JPEGs: preparing the card's pictures once (CMavEngine::Recompress into
// the engine's 800 x 600 box), then a card made under a size limit that forces the quality
// down several times (each refit prepares again), beside making the same files' thumbnails
// alone (DIB::LoadThumbnail into a 96-pixel box) in the same run. By hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_card [count]      (default 200 files)
//
// Makes `count` 4000 x 3000 (12-megapixel) JPEGs (a few different pictures under distinct
// names), adds them to a new SQLite collection, warms the page cache, then prints milliseconds
// per record for each pass and its ratio to the thumbnails alone. The figure to aim at: one
// preparation under 2 times the thumbnails (each picture is read at about the box's size, and
// the pictures are made ahead by one worker per core; the one-thread figure is shown beside).

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "document/KesDoc.h"
#include "media/DIB.h"
#include "output/MavEngine.h"


#include <QCoreApplication>
#include <QDir>
#include <QFile>
#include <QTemporaryDir>
#include <QThread>

#include <algorithm>
#include <cstdio>
#include <memory>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv, kes::bench::Program::kExportFolders);
    const int count = argc > 1 ? std::max(1, std::atoi(argv[1])) : 200;

    kes::bench::PictureCollection pictures = kes::bench::MakePictureCollection(dir, QStringLiteral("card.kes"), count, 96);
    if (!pictures.doc)
        return 1;
    CKesDoc* doc = pictures.doc.get();
    CRecordIDList& list = pictures.ids;
    const double thumbs = pictures.thumbnails;

    auto engine = [&] {
        auto e = std::make_unique<CMavEngine>(doc);
        e->m_nFullWidth = 800;
        e->m_nFullHeight = 600;
        e->m_nQuality = 90;
        e->m_nSharpness = 200;
        return e;
    };
    // The seconds one preparation of the card's pictures takes `e`; negative when it fails.
    auto prepare = [&](CMavEngine& e) {
        const auto start = Clock::now();
        return e.Recompress(doc->m_mainSet, list) ? Seconds(start) : -1.0;
    };
    // One preparation, and the size it gives.
    auto prepared = engine();
    const double once = prepare(*prepared);
    if (once < 0)
        return 1;
    const int estimate = prepared->EstimateKB(doc->m_mainSet, list);
    // The same on this thread alone.
    auto single = engine();
    single->m_nWorkers = 0;
    const double oneThread = prepare(*single);
    single.reset();
    if (oneThread < 0)
        return 1;
    // Without sharpening (sharpness 128 is neutral), to show what the sharpening costs.
    auto plain = engine();
    plain->m_nSharpness = 128;
    const double unsharpened = prepare(*plain);
    plain.reset();
    if (unsharpened < 0)
        return 1;

    // A card under a third of that size: the fitting loop lowers the quality and prepares again.
    auto fitted = engine();
    const QString card = dir.filePath(QStringLiteral("Mavlet00.exe"));
    const auto start = Clock::now();
    if (!fitted->MakeCard(doc->m_mainSet, list, std::max(1, estimate / 3), false, card))
        return 1;
    const double refits = Seconds(start);
    const int preparations = 1 + (90 - fitted->m_nQuality + 9) / 10;

    auto line = [&](const char* what, double seconds) {
        std::printf("%-44s %8.2f ms per record  %5.2f x the thumbnails\n", what, seconds * 1000 / count, seconds / thumbs);
    };
    std::printf("workers: %d\n", QThread::idealThreadCount());
    std::printf("records: %d, card estimate %d KB, fitted under %d KB at quality %d (%d preparations)\n", count,
                estimate, std::max(1, estimate / 3), fitted->m_nQuality, preparations);
    line("DIB::LoadThumbnail 96", thumbs);
    line("card pictures prepared once (800 x 600)", once);
    line("  the same, one at a time on this thread", oneThread);
    line("  the same, not sharpened", unsharpened);
    line("card made under the limit, all refits", refits);
    line("  the same, per preparation", refits / preparations);
    prepared.reset();
    fitted.reset();
    pictures.doc.release()->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
