// The full-image window's arithmetic: the zoom ladder, opening and fitting zooms, the printer
// factor, the adjustment limits, the drawing rectangles and the selection.

#include "views/FullViewGeometry.h"

#include <gtest/gtest.h>

#include <cmath>
#include <vector>

using namespace fullview;

namespace {

std::string Text(const Zoom& z)
{
    return std::to_string(z.num) + "/" + std::to_string(z.den);
}

TEST(FullViewGeometryTest, LadderHasSixteenStepsEachWayAndStopsAtItsEnds)
{
    const std::vector<std::string> ladder = {"1/8", "1/7", "1/6", "1/5", "1/4", "1/3", "1/2", "3/4", "1/1",
                                             "4/3", "2/1", "3/1", "4/1", "5/1", "6/1", "7/1", "8/1"};
    Zoom z{1, 8};
    std::vector<std::string> up{Text(z)};
    while (ZoomStep(z, true))
        up.push_back(Text(z));
    EXPECT_EQ(up, ladder);
    EXPECT_FALSE(ZoomStep(z, true));
    EXPECT_EQ(Text(z), "8/1");
    std::vector<std::string> down{Text(z)};
    while (ZoomStep(z, false))
        down.push_back(Text(z));
    EXPECT_EQ(std::vector<std::string>(down.rbegin(), down.rend()), ladder);
    EXPECT_EQ(Text(z), "1/8");
}

TEST(FullViewGeometryTest, OpeningZoomFitsTheMainWindowAndAlwaysEnds)
{
    const QSize main(1024, 768);
    struct {
        const char* name;
        std::int64_t w, h;
        const char* expected;
    } cases[] = {
        {"4000 x 3000 fits with 50 to spare", 4000, 3000, "1/5"},
        // Still 1,250 x 937 at 1/8: the ladder's end stops it.
        {"10,000 x 7,500", 10000, 7500, "1/8"},
        {"2^31 x 2^31", std::int64_t(1) << 31, std::int64_t(1) << 31, "1/8"},
        // 1/6 is 100 wide: no side is shrunk below 101.
        {"600 x 20,000", 600, 20000, "1/6"},
        {"already fits", 900, 700, "1/1"},
        {"zero sizes", 0, 0, "1/1"},
        {"negative width", -5, 5000, "1/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(OpeningZoom(c.w, c.h, main, Zoom{})), c.expected) << c.name;
}

TEST(FullViewGeometryTest, FitZoomStopsWhenAStepChangesNothing)
{
    struct {
        const char* name;
        std::int64_t w, h;
        Zoom from;
        const char* expected;
    } cases[] = {
        {"small image grows until it no longer is smaller", 100, 50, {1, 1}, "5/1"},
        {"large image shrinks", 4000, 3000, {1, 1}, "1/8"},
        // 4/3 of one pixel is still one pixel.
        {"one pixel", 1, 1, {1, 1}, "4/3"},
        {"side at 100 is not shrunk", 100, 5000, {1, 1}, "1/1"},
    };
    for (const auto& c : cases)
        EXPECT_EQ(Text(FitZoom(c.w, c.h, QSize(500, 400), c.from)), c.expected) << c.name;
}

TEST(FullViewGeometryTest, PrinterFactorRoundsToTheNearestWholeNumber)
{
    struct {
        int printer, screen, expected;
    } cases[] = {
        {600, 96, 6},   // 6 remainder 24, not above 48
        {150, 96, 2},   // 1 remainder 54
        {144, 96, 1},   // 1 remainder 48, not above 48
        {96, 96, 1},
        {72, 96, 1},    // 0 remainder 72
        {30, 96, 1},    // never 0: the zoom would vanish
        {300, 0, 1},
    };
    for (const auto& c : cases)
        EXPECT_EQ(PrinterZoomFactor(c.printer, c.screen), c.expected) << c.printer << "/" << c.screen;
}

TEST(FullViewGeometryTest, AdjustmentsStopAtTheirLimits)
{
    struct {
        const char* name;
        bool (*step)(double&, bool);
        double start;
        bool up;
        int steps;
        double end;
    } cases[] = {
        {"brightness up", StepBrightness, 0, true, 51, 255},
        {"brightness down", StepBrightness, 0, false, 51, -255},
        {"contrast up", StepContrast, 1, true, 10, 2.0},
        {"contrast down", StepContrast, 1, false, 21, -1.1},
        {"gamma up", StepGamma, 1, true, 10, 2.0},
        {"gamma down", StepGamma, 1, false, 9, 0.1},
    };
    for (const auto& c : cases) {
        double v = c.start;
        int n = 0;
        while (c.step(v, c.up) && n < 1000)
            ++n;
        EXPECT_EQ(n, c.steps) << c.name;
        EXPECT_NEAR(v, c.end, 1e-9) << c.name;
    }
}

TEST(FullViewGeometryTest, DrawRectanglesCoverTheClipInWholeImagePixels)
{
    // Zoomed in 2/1: a clip of odd edges widens to whole pixels, cut to the image.
    DrawRects r = DrawRectsFor(QRect(5, 5, 10, 10), QPoint(0, 0), Size64{200, 100}, Zoom{2, 1});
    EXPECT_EQ(r.destination, QRect(2, 2, 14, 14));
    EXPECT_EQ(r.source, QRect(1, 1, 7, 7));
    // Zoomed out 1/2 with the image centred at (100, 50).
    r = DrawRectsFor(QRect(0, 0, 400, 300), QPoint(100, 50), Size64{200, 100}, Zoom{1, 2});
    EXPECT_EQ(r.destination, QRect(100, 50, 200, 100));
    EXPECT_EQ(r.source, QRect(0, 0, 400, 200));
    // A clip beside the image draws nothing.
    EXPECT_TRUE(DrawRectsFor(QRect(0, 0, 50, 50), QPoint(100, 100), Size64{20, 20}, Zoom{}).destination.isEmpty());
    // A huge zoomed image stays within int.
    r = DrawRectsFor(QRect(0, 0, 100, 100), QPoint(0, 0), Size64{std::int64_t(1) << 34, std::int64_t(1) << 34}, Zoom{8, 1});
    EXPECT_EQ(r.destination, QRect(0, 0, 104, 104));
    EXPECT_EQ(r.source, QRect(0, 0, 13, 13));
    // The origin of a zoomed-in image is a multiple of the numerator.
    EXPECT_EQ(ImageOrigin(QRect(0, 0, 107, 50), Size64{40, 40}, Zoom{4, 1}), QPoint(32, 4));
    EXPECT_EQ(ImageOrigin(QRect(0, 0, 107, 50), Size64{40, 40}, Zoom{1, 2}), QPoint(33, 5));
    EXPECT_EQ(ImageOrigin(QRect(0, 0, 10, 10), Size64{40, 40}, Zoom{}), QPoint(0, 0));
}

TEST(FullViewGeometryTest, SelectionIsNormalisedAndClippedToTheImage)
{
    const QSize image(100, 80);
    EXPECT_EQ(SelectionRect(QPoint(10, 20), QPoint(29, 29), image), QRect(10, 20, 20, 10));
    EXPECT_EQ(SelectionRect(QPoint(29, 29), QPoint(10, 20), image), QRect(10, 20, 20, 10));    // dragged up-left
    EXPECT_EQ(SelectionRect(QPoint(-30, 50), QPoint(500, 500), image), QRect(0, 50, 100, 30));  // past the edges
    EXPECT_TRUE(SelectionRect(QPoint(-30, -30), QPoint(-5, -5), image).isEmpty());
    // Client to image: back by the origin, on by the scroll position, through the zoom.
    EXPECT_EQ(ClientToImage(QPoint(60, 40), QPoint(20, 0), QPoint(0, 10), Zoom{2, 1}), QPoint(20, 25));
    EXPECT_EQ(ClientToImage(QPoint(60, 40), QPoint(0, 0), QPoint(0, 0), Zoom{1, 4}), QPoint(240, 160));
}

}  // namespace
