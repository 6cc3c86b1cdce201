// The full-image window on a 12-megapixel JPEG, offscreen: opening the record to its first
// paint at the opening zoom and then to its first paint at 1/1, each beside DIB::Load of the
// same file in the same run; then paints per second while panning at 1/1. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_fullview [runs]
//
// The figure to aim at: opening to the first full-size paint costs under 1.5 times the load.

#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "views/FullFrame.h"
#include "views/FullView.h"

#include "platform/framework/DocTemplate.h"
#include "platform/framework/EventHost.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Seconds;

double Median(std::vector<double> v)
{
    std::sort(v.begin(), v.end());
    return v.empty() ? 0 : v[v.size() / 2];
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::PrepareEnvironment(dir);
    platform::framework::EventHost host(argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    kes::bench::PrepareProgram(dir, KES_BUILD_RESOURCE_DIR);
    theApp.SetColors();
    theApp.LoadSharedResources();
    CFullView::s_mainClientSize = [] { return QSize(1280, 960); };

    const QString picture = dir.filePath(QStringLiteral("scene.jpg"));
    if (!kes::bench::Scene(1).save(picture, "JPEG", 90)) {
        std::fprintf(stderr, "the picture could not be written\n");
        return 1;
    }
    platform::framework::DocTemplate fulls(
        FULL_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CFullFrame; }, [] { return new CFullView; });
    const QString path = dir.filePath(QStringLiteral("bench.kes"));
    auto* doc = new CKesDoc;
    fulls.AddDocument(doc);
    doc->m_db.m_strDataSource = QStringLiteral("Orn Access");
    doc->m_db.m_strDriver = QStringLiteral("SQLite3");
    if (!doc->OpenNewDatabase(path) || doc->AddFileList({picture}, false, false, false, 0) != 1) {
        std::fprintf(stderr, "the collection could not be made: %s\n", qPrintable(CCollectionDatabase::LastError()));
        return 1;
    }
    const std::int32_t id = doc->m_mainSet.GetIDAt(0);

    std::vector<double> loads, openings, fullSizes;
    CFullView* view = nullptr;
    fullview::Zoom openingZoom;
    for (int run = 0; run < runs; ++run) {
        const auto loading = Clock::now();
        {
            DIB image;
            if (!image.Load(picture, 0)) {
                std::fprintf(stderr, "the picture could not be loaded\n");
                return 1;
            }
        }
        loads.push_back(Seconds(loading));

        const auto opening = Clock::now();
        doc->m_nWindowRecord = id;
        platform::framework::ChildFrame* frame = fulls.CreateNewFrame(doc);
        fulls.InitialUpdateFrame(frame, doc, true);
        view = dynamic_cast<CFullView*>(frame->GetActiveView());
        if (!view || !view->IsImageShown()) {
            std::fprintf(stderr, "the record could not be shown\n");
            return 1;
        }
        view->repaint();
        openings.push_back(Seconds(opening));
        openingZoom = view->m_zoom;
        // The same opening, then 1/1 in a large window, to its first paint.
        frame->resize(1200, 900);
        view->m_zoom = {1, 1};
        view->UpdateScrollSizes();
        view->repaint();
        fullSizes.push_back(Seconds(opening));
        if (run + 1 < runs) {
            frame->DestroyFrame();
            QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
        }
    }
    const double load = Median(loads), open = Median(openings), full = Median(fullSizes);
    std::printf("12-megapixel JPEG, %d runs (medians)\n", runs);
    std::printf("DIB::Load:                        %8.1f ms\n", load * 1000);
    std::printf("open to first paint (zoom %d/%d): %8.1f ms  ratio %.2f\n", openingZoom.num, openingZoom.den, open * 1000,
                open / load);
    std::printf("open to first paint at 1/1:       %8.1f ms  ratio %.2f (aim under 1.5)\n", full * 1000, full / load);

    // Panning at 1/1: a step of 16 pixels right and down per paint, back at the edges.
    const QPoint step(16, 12);
    QPoint direction(1, 1);
    const int paints = 300;
    const auto panning = Clock::now();
    for (int i = 0; i < paints; ++i) {
        const QPoint before = view->GetScrollPosition();
        view->ScrollToPosition(before + QPoint(step.x() * direction.x(), step.y() * direction.y()));
        if (view->GetScrollPosition().x() == before.x())
            direction.rx() = -direction.x();
        if (view->GetScrollPosition().y() == before.y())
            direction.ry() = -direction.y();
        view->repaint();
    }
    const double pan = Seconds(panning);
    std::printf("panning at 1/1 in %dx%d:        %8.0f paints/s\n", view->GetClientRect().width(), view->GetClientRect().height(),
                paints / pan);
    return 0;
}
