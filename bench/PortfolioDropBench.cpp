// Dropping records on an open portfolio's thumbnail window, offscreen: the time from the drop
// of 1,000 records of its collection to the window drawn again, beside appending the same
// number to another portfolio with the bare table operation (no callbacks, no window) in the
// same run. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_portfolio_drop [records]
//
// The figure to aim at: the drop under 3 times the bare append (a record's hint must not
// repaint the whole window).

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/PortfolioOperations.h"
#include "document/KesDoc.h"
#include "document/RecordDrag.h"
#include "views/ThumbView.h"

#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>
#include <memory>
#include <QTemporaryDir>

#include <cstdio>

namespace {

using kes::bench::Clock;
using kes::bench::RunIdle;
using kes::bench::Seconds;

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int records = argc > 1 ? std::max(1, std::atoi(argv[1])) : 1000;

    theApp.m_nThumbSize = 96;
    theApp.SetColors();
    // Portfolios open through the application's templates.
    platform::framework::DocTemplate& thumbs = *theApp.AddDocTemplate(kes::bench::ThumbnailTemplate());
    theApp.m_pThumbTemplate = &thumbs;

    const QString path = dir.filePath(QStringLiteral("bench.kes"));
    const double filling = kes::bench::MakeCollection(thumbs, path, [records](CKesDoc& doc) {
        CCollectionDatabase* db = doc.GetRootDatabase();
        for (int id = 1; id <= records; ++id)
            db->Execute(QStringLiteral("INSERT INTO KesData (ID, TAGS, FileName) VALUES (%1, -1, 'IMG_%1.JPG')").arg(id));
        db->Execute(QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (1, 'Dropped')"));
        db->Execute(QStringLiteral("INSERT INTO KesFols (PID, PORTFOLIO) VALUES (2, 'Appended')"));
        return true;
    });
    if (filling < 0)
        return 1;

    auto* collection = dynamic_cast<CKesDoc*>(theApp.OpenDocumentFile(path));
    auto* dropped = dynamic_cast<CKesDoc*>(theApp.OpenDocumentFile(path + QStringLiteral("(Portfolio Dropped)")));
    auto* appended = dynamic_cast<CKesDoc*>(theApp.OpenDocumentFile(path + QStringLiteral("(Portfolio Appended)")));
    if (!collection || !dropped || !appended || dropped->Views().empty()) {
        std::fprintf(stderr, "the collection or its portfolios could not be opened\n");
        return 1;
    }
    auto* view = dynamic_cast<CThumbView*>(dropped->Views().front());
    QWidget* frame = kes::bench::OutermostWidget(view);
    frame->resize(1280, 900);
    frame->show();
    QCoreApplication::processEvents();
    RunIdle();

    std::vector<std::int32_t> ids;
    for (int id = 1; id <= records; ++id)
        ids.push_back(id);

    // The drop: every record arrives with its hints; then the window is drawn again.
    const auto dropping = Clock::now();
    g_dragSourceDoc = collection;
    g_draggedRecordIds = ids;
    view->OnDropRecords(5, 5);
    QCoreApplication::processEvents();
    RunIdle();
    const double dropTime = Seconds(dropping);

    // The bare table operation on the other portfolio.
    const auto appending = Clock::now();
    const int n = AppendToPortfolio(appended->m_mainSet, {}, ids);
    const double appendTime = Seconds(appending);

    std::printf("records dropped on the window: %d in %8.1f ms\n", dropped->m_mainSet.GetCount(), dropTime * 1000);
    std::printf("records appended bare:         %d in %8.1f ms\n", n, appendTime * 1000);
    std::printf("drop / bare append:            %8.2f (aim: under 3)\n", appendTime > 0 ? dropTime / appendTime : 0.0);

    collection->OnCloseDocument();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
