// The full-image window on a 12-megapixel JPEG, offscreen: opening the record to its first
// paint at the opening zoom and then to its first paint at 1/1, each beside DIB::Load of the
// same file in the same run; then paints per second while panning at 1/1. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_fullview [runs]
//
// The figure to aim at: opening to the first full-size paint costs under 1.5 times the load.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "views/FullFrame.h"
#include "views/FullView.h"

#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>
#include <QPainter>
#include <QTemporaryDir>
#include <QWindow>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Median;
using kes::bench::Seconds;

// Counts the paint events a widget receives.
class PaintCounter : public QObject {
public:
    int count = 0;
    bool eventFilter(QObject*, QEvent* e) override
    {
        if (e->type() == QEvent::Paint)
            ++count;
        return false;
    }
};

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int runs = argc > 1 ? std::max(1, std::atoi(argv[1])) : 5;
    theApp.SetColors();
    theApp.LoadSharedResources();

    const QString picture = dir.filePath(QStringLiteral("scene.jpg"));
    if (!kes::bench::Scene(1).save(picture, "JPEG", 90)) {
        std::fprintf(stderr, "the picture could not be written\n");
        return 1;
    }
    platform::framework::DocTemplate fulls(
        FULL_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CFullFrame; }, [] { return new CFullView; });
    const QString path = dir.filePath(QStringLiteral("bench.kes"));
    CKesDoc* doc = kes::bench::NewCollection(fulls, path);
    if (!doc)
        return 1;
    if (doc->AddFileList({picture}, false, false, false, 0) != 1) {
        std::fprintf(stderr, "the picture could not be added: %s\n", qPrintable(doc->m_strAddError));
        return 1;
    }
    const std::int32_t id = doc->m_mainSet.GetIDAt(0);

    // Opens the record `runs` times in a main window of `mainClient`, each beside a DIB::Load of
    // the file; the medians of load and open, the zoom it opened at, and the last view (open).
    struct Figures {
        double load = 0, open = 0;
        fullview::Zoom zoom;
        CFullView* view = nullptr;
    };
    const auto measure = [&](QSize mainClient) -> Figures {
        CFullView::s_mainClientSize = [mainClient] { return mainClient; };
        std::vector<double> loads, openings;
        Figures f;
        for (int run = 0; run < runs; ++run) {
            const auto loading = Clock::now();
            {
                DIB image;
                if (!image.Load(picture, 0))
                    return {};
            }
            loads.push_back(Seconds(loading));

            // From the command to the first paint of the window.
            const auto opening = Clock::now();
            doc->m_nWindowRecord = id;
            platform::framework::ChildFrame* frame = fulls.CreateNewFrame(doc);
            PaintCounter counter;
            frame->widget()->installEventFilter(&counter);
            fulls.InitialUpdateFrame(frame, doc, true);
            f.view = dynamic_cast<CFullView*>(frame->GetActiveView());
            if (!f.view || !f.view->IsImageShown())
                return {};
            for (int i = 0; i < 1000 && counter.count == 0; ++i)
                QCoreApplication::processEvents();
            f.view->removeEventFilter(&counter);
            if (counter.count == 0)
                return {};
            openings.push_back(Seconds(opening));
            f.zoom = f.view->m_zoom;
            if (run + 1 < runs) {
                frame->DestroyFrame();
                QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
            }
        }
        f.load = Median(loads);
        f.open = Median(openings);
        return f;
    };
    std::printf("12-megapixel JPEG, %d runs (medians)\n", runs);
    Figures fitted = measure(QSize(1280, 960));
    if (!fitted.view) {
        std::fprintf(stderr, "the record could not be shown\n");
        return 1;
    }
    std::printf("opening zoom %d/%d: DIB::Load %6.1f ms, open to first paint %6.1f ms, ratio %.2f\n", fitted.zoom.num,
                fitted.zoom.den, fitted.load * 1000, fitted.open * 1000, fitted.open / fitted.load);
    fitted.view->GetParentFrame()->DestroyFrame();
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    // A main window large enough for 1/1; the frame stays within the screen.
    Figures full = measure(QSize(8000, 6000));
    if (!full.view || !(full.zoom == fullview::Zoom{1, 1})) {
        std::fprintf(stderr, "the record did not open at 1/1\n");
        return 1;
    }
    std::printf("zoom 1/1 in %dx%d: DIB::Load %6.1f ms, open to first paint %6.1f ms, ratio %.2f (aim under 1.5)\n",
                full.view->GetClientRect().width(), full.view->GetClientRect().height(), full.load * 1000, full.open * 1000,
                full.open / full.load);
    CFullView* view = full.view;
    view->GetParentFrame()->resize(1200, 900);
    QCoreApplication::processEvents();

    // The parts: one draw of the whole image at the opening zoom and of a window at 1/1.
    {
        DIB image;
        image.Load(picture, 0);
        QImage target(1000, 750, QImage::Format_RGB32);
        std::vector<double> whole, part;
        for (int i = 0; i < runs; ++i) {
            QPainter p(&target);
            const QRect all(0, 0, 4000, 3000);
            auto t = Clock::now();
            image.Draw(p, QRect(0, 0, 1000, 750), &all, 0);
            whole.push_back(Seconds(t));
            const QRect window(1000, 1000, 1000, 750);
            t = Clock::now();
            image.Draw(p, QRect(0, 0, 1000, 750), &window, 0);
            part.push_back(Seconds(t));
        }
        std::printf("DIB::Draw of the whole image at 1/4: %6.1f ms; of 1000 x 750 at 1/1: %6.1f ms\n", Median(whole) * 1000,
                    Median(part) * 1000);
    }
    // Panning at 1/1: a step of 16 pixels right and down per paint, back at the edges.
    const QPoint step(16, 12);
    QPoint direction(1, 1);
    const int paints = 300;
    PaintCounter panned;
    view->installEventFilter(&panned);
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
    view->removeEventFilter(&panned);
    if (panned.count < paints) {
        std::fprintf(stderr, "only %d of %d pans painted\n", panned.count, paints);
        return 1;
    }
    std::printf("panning at 1/1 in %dx%d:        %8.0f paints/s\n", view->GetClientRect().width(), view->GetClientRect().height(),
                paints / pan);
    return 0;
}
