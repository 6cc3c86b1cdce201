// The slide show on 50 generated 12-megapixel JPEGs at 1920 x 1080, offscreen: the time from a
// step to the slide painted, beside DIB::Load of the same files in the same run. Run by hand:
//
//     QT_QPA_PLATFORM=offscreen kes_bench_slideshow [files]
//
// The figure to aim at: a slide costs under 1.25 times the load alone.

#include "BenchProgram.h"
#include "BenchSupport.h"

#include "app/KesApp.h"
#include "document/KesDoc.h"
#include "media/DIB.h"
#include "views/FullFrame.h"
#include "views/FullView.h"
#include "views/SlideShowFrame.h"

#include "platform/framework/DocTemplate.h"

#include <QCoreApplication>
#include <QTemporaryDir>

#include <algorithm>
#include <cstdio>
#include <vector>

namespace {

using kes::bench::Clock;
using kes::bench::Median;
using kes::bench::Seconds;

}  // namespace

// Each file is timed twice, once through DIB::Load alone and once as a step of the show, and the
// medians of the two lists give the ratio. A failure at any stage ends the run with 1 and prints
// no figures.
int main(int argc, char** argv)
{
    QTemporaryDir dir;
    kes::bench::Program program(dir, argc, argv);
    // Text that is not a number reads as 0 and is raised to 1, so the medians always have a
    // sample.
    const int files = argc > 1 ? std::max(1, std::atoi(argv[1])) : 50;
    theApp.SetColors();
    theApp.LoadSharedResources();
    // Set before the show is made: an automatic step during the run would move the position and
    // fail the check in the loop.
    theApp.WriteProfileInt(QStringLiteral("Settings"), QStringLiteral("SlideShowDelay"), 3600);

    QStringList pictures;
    for (int i = 0; i < files; ++i) {
        const QString picture = dir.filePath(QStringLiteral("scene%1.jpg").arg(i));
        if (!kes::bench::Scene(i + 1).save(picture, "JPEG", 90)) {
            std::fprintf(stderr, "the pictures could not be written\n");
            return 1;
        }
        pictures << picture;
    }
    platform::framework::DocTemplate fulls(
        FULL_TEMPLATE_ID, [] { return new CKesDoc; }, [] { return new CFullFrame; }, [] { return new CFullView; });
    CKesDoc* doc = kes::bench::NewCollection(fulls, dir.filePath(QStringLiteral("bench.kes")));
    if (!doc)
        return 1;
    // A partial add also ends the run, since the loop below expects one slide per file.
    if (doc->AddFileList(pictures, false, false, false, 0) != files) {
        std::fprintf(stderr, "the pictures could not be added: %s\n", qPrintable(doc->m_strAddError));
        return 1;
    }

    std::vector<double> loads, slides, paints;
    for (const QString& picture : pictures) {
        const auto loading = Clock::now();
        DIB image;
        if (!image.Load(picture, 0))
            return 1;
        loads.push_back(Seconds(loading));
    }
    {
        // The block destroys the show before the document it points to is closed.
        CSlideShowFrame show(doc);
        show.setGeometry(0, 0, 1920, 1080);
        show.show();
        QCoreApplication::processEvents();
        for (int i = 0; i < files; ++i) {
            const auto stepping = Clock::now();
            show.Advance(false);
            const auto painting = Clock::now();
            // repaint() paints before it returns, where update() would only queue the work. Both
            // clocks stop after it, so a 100 ms step with a 5 ms paint counts as 105 in slides and
            // 5 in paints.
            show.repaint();
            paints.push_back(Seconds(painting));
            slides.push_back(Seconds(stepping));
            // The first step must land on position 0, so 50 files give 0 to 49 without wrapping.
            if (show.Position() != i || !show.Image() || show.IsFailed()) {
                std::fprintf(stderr, "slide %d was not shown: %s\n", i, qPrintable(show.Message()));
                return 1;
            }
        }
    }
    const double load = Median(loads), slide = Median(slides);
    std::printf("%d 12-megapixel JPEGs at 1920x1080 (medians): DIB::Load %6.1f ms, slide %6.1f ms (of which painting %.1f ms), "
                "ratio %.2f (aim under 1.25)\n",
                files, load * 1000, slide * 1000, Median(paints) * 1000, slide / load);
    doc->OnCloseDocument();
    // No event loop runs here, so pending deleteLater() calls are carried out by hand while the
    // program object still exists.
    QCoreApplication::sendPostedEvents(nullptr, QEvent::DeferredDelete);
    return 0;
}
