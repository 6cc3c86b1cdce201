// The row report's preview page: the first and the last page of a 300-entry column list drawn
// by the worker beside the same layout drawn on the calling thread; a paint of the window that
// only shows a finished page; and the stop of a running worker. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_rowreport [entries] [runs]
//
// The figures to aim at: a paint under 1 ms, the worker within 1.2 times the calling thread's
// time, a stop under 10 ms.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "database/KesSet.h"
#include "output/RowRptView.h"
#include "output/ReportToolDrawThread.h"


#include <QCoreApplication>
#include <QElapsedTimer>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <thread>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Median;
using kes::bench::Seconds;

const QSize kClient(800, 600);

ReportPreviewSettings Settings(int entries)
{
    ReportPreviewSettings s;
    s.fields.push_back({CKesSet::TYPE_INTEGER, QStringLiteral("TAGS")});
    for (int i = 1; i <= entries; ++i) {
        const int type = i % 3 == 0 ? CKesSet::TYPE_INTEGER : CKesSet::TYPE_VARCHAR;
        s.fields.push_back({type, QStringLiteral("A rather long column label %1").arg(i)});
        s.columns.push_back(i);
        if (i % 40 == 0)
            s.columns.push_back(-1);
    }
    s.title = QStringLiteral("%C Collection Report");
    s.header = QStringLiteral("%C Records %N through %n");
    s.footer = QStringLiteral("Page %P of report");
    s.fontFace = QStringLiteral("Times New Roman");
    s.docTitle = QStringLiteral("Benchmark");
    s.sampleText = QStringLiteral("Sample text of %X, long enough to wrap onto a second line");
    s.ellipsis = QStringLiteral("...");
    return s;
}

}  // namespace

int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    const int entries = argc > 1 ? std::max(10, std::atoi(argv[1])) : 300;
    const int runs = argc > 2 ? std::max(3, std::atoi(argv[2])) : 50;
    const ReportPreviewSettings settings = Settings(entries);

    // The number of pages: the worker counts up to the page after the one asked for.
    int last = 1;
    {
        ReportPreviewPage page;
        CReportToolDrawThread::RenderPage(settings, kClient, Qt::white, 100000, &page);
        last = page.pageCount;
    }
    std::printf("%d entries, %d pages, %d runs each, client %dx%d\n", entries, last, runs, kClient.width(), kClient.height());

    // Both threads draw each page once first: their font caches are their own.
    for (const int pageNumber : {1, last}) {
        CReportToolDrawThread::RenderPage(settings, kClient, Qt::white, pageNumber);
        std::atomic<int> current{pageNumber}, count{1000};
        CReportToolDrawThread thread(nullptr, QRect(QPoint(0, 0), kClient), &current, &count);
        thread.m_settings = settings;
        thread.Start();
        thread.Join();
    }
    for (const int pageNumber : {1, last}) {
        std::vector<double> inline_, worker;
        for (int r = 0; r < runs; ++r) {
            auto t = Clock::now();
            const QImage image = CReportToolDrawThread::RenderPage(settings, kClient, Qt::white, pageNumber);
            inline_.push_back(Seconds(t) * 1000);
            std::atomic<int> current{pageNumber}, count{1000};
            CReportToolDrawThread thread(nullptr, QRect(QPoint(0, 0), kClient), &current, &count);
            thread.m_settings = settings;
            t = Clock::now();
            thread.Start();
            thread.Join();
            worker.push_back(Seconds(t) * 1000);
        }
        const double a = Median(inline_), b = Median(worker);
        std::printf("page %3d: calling thread %.3f ms, worker %.3f ms (start to join), ratio %.2f\n", pageNumber, a, b, b / a);
    }

    // A stop while the worker draws the last page.
    {
        std::vector<double> stops;
        for (int r = 0; r < runs; ++r) {
            std::atomic<int> current{last}, count{1000};
            CReportToolDrawThread thread(nullptr, QRect(QPoint(0, 0), kClient), &current, &count);
            thread.m_settings = settings;
            thread.Start();
            std::this_thread::sleep_for(std::chrono::microseconds(300));
            const auto t = Clock::now();
            thread.Stop();
            stops.push_back(Seconds(t) * 1000);
        }
        std::printf("stop of a running worker: median %.3f ms, worst %.3f ms\n", Median(stops), *std::max_element(stops.begin(), stops.end()));
    }

    // A paint that shows a finished page: the window's own paint, no worker.
    {
        CRowRptView view;
        view.resize(kClient);
        view.show();
        QElapsedTimer wait;
        wait.start();
        while (wait.elapsed() < 5000 && (view.ShownPage().isNull() || view.PreviewRunning()))
            QCoreApplication::processEvents(QEventLoop::AllEvents, 10);
        const int started = view.WorkersStarted();
        std::vector<double> paints;
        for (int r = 0; r < runs; ++r) {
            const auto t = Clock::now();
            view.repaint();
            paints.push_back(Seconds(t) * 1000);
        }
        std::printf("paint of a finished page: median %.3f ms, worst %.3f ms, workers started by it %d\n", Median(paints),
                    *std::max_element(paints.begin(), paints.end()), view.WorkersStarted() - started);
    }
    return 0;
}
