#pragma once

#include <QPoint>
#include <QRect>
#include <QSize>

#include <cstdint>

// The arithmetic of the full-image window, free of widgets: the zoom ladder, zoomed sizes, the
// opening and fitting zooms, where the image sits in its drawing area, which part of it a paint
// draws, client points in image pixels, the printer's zoom factor and the display adjustments.
//
// Image sizes come from the record's fields and are outside input: every zoomed size is worked
// out in 64 bits, and what reaches a widget is clamped to kMaxWidgetSide.
namespace fullview {

inline constexpr int kMaxWidgetSide = 1 << 24;   // the largest side handed to a window or painter

// A zoom factor numerator / denominator on the ladder 1/8 ... 3/4, 1/1, 4/3, 2/1 ... 8/1.
struct Zoom {
    int num = 1;
    int den = 1;
    bool operator==(const Zoom&) const = default;
};

// One step up (in) or down the ladder; false (and no change) at its end.
bool ZoomStep(Zoom& zoom, bool in);

// A side times the zoom, truncated.
std::int64_t Zoomed(std::int64_t side, const Zoom& zoom);
struct Size64 {
    std::int64_t w = 0, h = 0;
    bool operator==(const Size64&) const = default;
};
Size64 ZoomedSize(std::int64_t width, std::int64_t height, const Zoom& zoom);
// The same clamped to 0..kMaxWidgetSide for a window.
QSize ClampedSize(const Size64& size);

// The zoom a record opens at: from `zoom`, one step down at a time while the zoomed image is
// wider than client width - 50 or taller than client height - 50 and both zoomed sides exceed
// 100; it stops at the ladder's end, whatever is left.
Zoom OpeningZoom(std::int64_t width, std::int64_t height, QSize mainClient, Zoom zoom);
// Fit to the window: zoom in while the zoomed image is smaller than the client in both
// directions, then out while it is larger in either and both sides are at least 101; each
// stops as soon as a step leaves the zoomed size as it was.
Zoom FitZoom(std::int64_t width, std::int64_t height, QSize client, Zoom zoom);

// Where the zoomed image's top-left corner goes in the drawing area: centred, never left of
// or above it, and when zoomed in rounded down to a multiple of the numerator.
QPoint ImageOrigin(const QRect& area, const Size64& zoomed, const Zoom& zoom);

// What a paint of the document rectangle `clip` draws: `destination` in document pixels and
// the `source` image pixels it shows. Empty when the clip misses the image.
struct DrawRects {
    QRect destination;
    QRect source;
};
DrawRects DrawRectsFor(const QRect& clip, const QPoint& origin, const Size64& zoomed, const Zoom& zoom);

// A client point in image pixels: moved back by the origin, on by the scroll position, scaled
// by denominator / numerator.
QPoint ClientToImage(const QPoint& client, const QPoint& origin, const QPoint& scroll, const Zoom& zoom);
// The rectangle from one image point to another, normalised (corners included) and clipped
// to an image of `image` size; empty when nothing of it lies on the image.
QRect SelectionRect(const QPoint& from, const QPoint& to, QSize image);

// The printer's zoom factor: its pixels per inch over the screen's, rounded to the nearest
// whole number (the quotient, one more when the remainder exceeds half the screen value); at
// least 1.
int PrinterZoomFactor(int printerDpi, int screenDpi);

// One display-adjustment step; false (and no change) at its limit.
bool StepBrightness(double& value, bool up);   // by 5 while below 255 / above -255
bool StepContrast(double& value, bool up);     // by 0.1 while below 2 / above -1
bool StepGamma(double& value, bool up);        // by 0.1 while below 2 / above 0.2

}  // namespace fullview
