// The thumbnail view on a large collection, offscreen: the time from opening a collection of
// 10,000 records with stored thumbnails to its first screen fully drawn (every visible cell's
// thumbnail loaded and painted at idle time), and the cells drawn per second while scrolling a
// page at a time and a row at a time. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_thumbview [records] [pages]
//
// The figures to aim at: the first screen in well under a second; a page's cells complete
// within 100 ms of the jump. The cells of a page are decoded on other threads while the idle
// passes draw them in list order; the database reads stay on this thread.
//
// Closing note (Release, a shared 15-core machine at a load of 27): page jumps 1284 cells/s
// before, 2773 after (a page of 82 cells complete in 30 ms); row steps 929 before, 1539
// after. Decoding and scaling were most of a cell's time (the library's scaling a quarter of
// all samples); what is left per cell is the database reads and the paint.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <chrono>
#include <cstdio>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

using kes::bench::RunIdle;

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 10000;
    const int pages = argc > 2 ? std::max(1, std::atoi(argv[2])) : 50;

    theApp.m_nThumbSize = 96;
    theApp.SetColors();
    const auto thumbs = kes::bench::ThumbnailTemplate();

    // The collection: records with stored thumbnails.
    const QString path = dir.filePath(QStringLiteral("bench.kes"));
    const double filling = kes::bench::MakeCollection(*thumbs, path, [records](CKesDoc& doc) {
        CCollectionDatabase* db = doc.GetRootDatabase();
        for (int id = 1; id <= records; ++id) {
            const QByteArray bytes = kes::bench::ThumbnailJpeg(id);
            if (!db->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, FileName) VALUES (%1, -1, 'IMG_%1.JPG')").arg(id)) ||
                !doc.m_mainSet.WriteThumbnail(id, bytes.constData(), bytes.size())) {
                std::fprintf(stderr, "record %d could not be written\n", id);
                return false;
            }
        }
        return true;
    });
    if (filling < 0)
        return 1;
    std::printf("records with thumbnails written: %d in %.2f s\n", records, filling);

    // Opening to the first screen fully drawn.
    const auto opening = Clock::now();
    CKesDoc* doc = kes::bench::OpenCollection(*thumbs, path);
    if (!doc)
        return 1;
    auto* view = dynamic_cast<CThumbView*>(doc->Views().front());
    QWidget* frame = kes::bench::OutermostWidget(view);
    frame->resize(1280, 900);
    frame->show();
    QCoreApplication::processEvents();  // the window is exposed: paints reach it from now on
    view->repaint();
    const int firstCells = RunIdle();
    const double firstScreen = Seconds(opening);
    std::printf("grid: %d columns x %d rows at ThumbSize %d\n", view->m_nColumns, view->m_nRows, theApp.m_nThumbSize);
    std::printf("open to first screen drawn:  %8.1f ms (%d cells)\n", firstScreen * 1000, firstCells);

    // Page jumps: every visible cell is read again from the database (the cache holds 96).
    const auto paging = Clock::now();
    int cells = 0;
    for (int i = 0; i < pages; ++i) {
        // Three pages on, wrapping round at the end of the list.
        const int next = view->m_nTopCell + 3 * view->m_nColumns * view->m_nRows;
        view->ScrollToCell(next > view->m_nLastTopCell ? 0 : next);
        view->repaint();
        cells += RunIdle();
    }
    const double pageTime = Seconds(paging);
    std::printf("page jumps:   %5d cells in %7.1f ms = %8.0f cells/s\n", cells, pageTime * 1000, cells / pageTime);
    std::printf("a page of %d cells complete in %.1f ms (aim: 66 cells within 100 ms)\n", cells / pages,
                pageTime * 1000 / pages);

    // Row by row from the top: one new row of cells per step.
    view->ScrollToCell(0);
    view->repaint();
    RunIdle();
    const auto rowing = Clock::now();
    int rowCells = 0;
    for (int i = 0; i < pages * view->m_nRows && view->m_nTopCell < view->m_nLastTopCell; ++i) {
        view->ScrollToCell(view->m_nTopCell + view->m_nColumns);
        QCoreApplication::processEvents();  // paints what the scroll uncovered
        rowCells += RunIdle();
    }
    const double rowTime = Seconds(rowing);
    std::printf("row steps:    %5d cells in %7.1f ms = %8.0f cells/s\n", rowCells, rowTime * 1000, rowCells / rowTime);

    doc->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
