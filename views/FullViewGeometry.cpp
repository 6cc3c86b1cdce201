/*
 * Works out zoom factors, sizes and rectangles for showing an image and keeps no state: callers
 * own the zoom and adjustment values and pass them in. ZoomStep moves a factor along a fixed
 * ladder, and the opening and fitting searches walk that ladder one step at a time, measuring each
 * result with ZoomedSize. ImageOrigin then places the zoomed image. DrawRectsFor and ClientToImage
 * need that origin and the same zoom, or their image pixels will not match what is on screen.
 */
#include "FullViewGeometry.h"

#include <algorithm>

namespace fullview {

namespace {

int ToInt(std::int64_t v)
{
    return int(std::clamp<std::int64_t>(v, -kMaxWidgetSide, kMaxWidgetSide));
}

// Rounds towards minus infinity where C++ division truncates towards zero: -5 over 3 gives -2, not
// -1. DrawRectsFor relies on this to widen a negative clip edge outward too.
std::int64_t FloorDiv(std::int64_t a, std::int64_t b)
{
    const std::int64_t q = a / b;
    return (a % b != 0 && (a < 0) != (b < 0)) ? q - 1 : q;
}

}  // namespace

bool ZoomStep(Zoom& zoom, bool in)
{
    const Zoom before = zoom;
    if (in) {
        if (zoom.num > 7)
            return false;
        // The steps around 1/1 break the 1/n and n/1 pattern, so they are listed. They must come
        // before the den == 1 test, which 1/1 also meets and which would take it straight to 2/1.
        if (zoom == Zoom{1, 1})
            zoom = {4, 3};
        else if (zoom == Zoom{1, 2})
            zoom = {3, 4};
        else if (zoom == Zoom{4, 3})
            zoom = {2, 1};
        else if (zoom == Zoom{3, 4})
            zoom = {1, 1};
        else if (zoom.den == 1)
            ++zoom.num;
        else
            --zoom.den;
    } else {
        if (zoom.den > 7)
            return false;
        if (zoom == Zoom{1, 1})
            zoom = {3, 4};
        else if (zoom == Zoom{2, 1})
            zoom = {4, 3};
        else if (zoom == Zoom{3, 4})
            zoom = {1, 2};
        else if (zoom == Zoom{4, 3})
            zoom = {1, 1};
        else if (zoom.num == 1)
            ++zoom.den;
        else
            --zoom.num;
    }
    return !(zoom == before);
}

std::int64_t Zoomed(std::int64_t side, const Zoom& zoom)
{
    return zoom.den > 0 ? side * zoom.num / zoom.den : 0;
}

Size64 ZoomedSize(std::int64_t width, std::int64_t height, const Zoom& zoom)
{
    return {Zoomed(width, zoom), Zoomed(height, zoom)};
}

QSize ClampedSize(const Size64& size)
{
    return QSize(int(std::clamp<std::int64_t>(size.w, 0, kMaxWidgetSide)), int(std::clamp<std::int64_t>(size.h, 0, kMaxWidgetSide)));
}

Zoom OpeningZoom(std::int64_t width, std::int64_t height, QSize mainClient, Zoom zoom)
{
    // A 3000 x 2000 image and a 1050 x 800 client leave a limit of 1000 x 750: 1/1, 3/4 and 1/2
    // are too big, and 1/3 gives 1000 x 666 and is returned.
    for (;;) {
        const Size64 z = ZoomedSize(width, height, zoom);
        const bool tooBig = z.w > mainClient.width() - 50 || z.h > mainClient.height() - 50;
        if (!tooBig || z.w <= 100 || z.h <= 100)
            return zoom;
        if (!ZoomStep(zoom, false))
            return zoom;
    }
}

Zoom FitZoom(std::int64_t width, std::int64_t height, QSize client, Zoom zoom)
{
    Size64 z = ZoomedSize(width, height, zoom);
    // This loop may overshoot by one step, which the second takes back: 400 x 300 in a 1000 x 1000
    // client climbs from 1/1 to 3/1 (1200 x 900), then drops to 2/1.
    while (z.w < client.width() && z.h < client.height()) {
        if (!ZoomStep(zoom, true))
            break;
        const Size64 next = ZoomedSize(width, height, zoom);
        if (next == z)
            break;
        z = next;
    }
    while ((z.w > client.width() || z.h > client.height()) && z.w >= 101 && z.h >= 101) {
        if (!ZoomStep(zoom, false))
            break;
        const Size64 next = ZoomedSize(width, height, zoom);
        if (next == z)
            break;
        z = next;
    }
    return zoom;
}

QPoint ImageOrigin(const QRect& area, const Size64& zoomed, const Zoom& zoom)
{
    std::int64_t x = std::max<std::int64_t>(0, (area.width() - zoomed.w) / 2);
    std::int64_t y = std::max<std::int64_t>(0, (area.height() - zoomed.h) / 2);
    // Keeps the origin on the grid that DrawRectsFor widens to: at 3/1 an offset of 200 becomes
    // 198.
    if (zoom.num > zoom.den && zoom.num > 0) {
        x = x / zoom.num * zoom.num;
        y = y / zoom.num * zoom.num;
    }
    return QPoint(ToInt(area.left() + x), ToInt(area.top() + y));
}

DrawRects DrawRectsFor(const QRect& clip, const QPoint& origin, const Size64& zoomed, const Zoom& zoom)
{
    if (clip.isEmpty() || zoomed.w <= 0 || zoomed.h <= 0 || zoom.num <= 0 || zoom.den <= 0)
        return {};
    // Edges as half-open intervals [left, right).
    std::int64_t l = clip.left(), t = clip.top(), r = std::int64_t(clip.left()) + clip.width(),
                 b = std::int64_t(clip.top()) + clip.height();
    if (zoom.num > zoom.den) {
        // Whole image pixels only: widened outward to multiples of the numerator.
        const std::int64_t n = zoom.num;
        // At 3/1 a clip from 10 to 20 becomes 6 to 21, exactly image pixels 2 to 6 when the origin
        // is 0.
        l = (FloorDiv(l, n) - 1) * n;
        t = (FloorDiv(t, n) - 1) * n;
        r = (FloorDiv(r, n) + 1) * n;
        b = (FloorDiv(b, n) + 1) * n;
    }
    l = std::max<std::int64_t>(l, origin.x());
    t = std::max<std::int64_t>(t, origin.y());
    r = std::min<std::int64_t>(r, origin.x() + zoomed.w);
    b = std::min<std::int64_t>(b, origin.y() + zoomed.h);
    if (l >= r || t >= b)
        return {};
    const auto toImage = [&zoom](std::int64_t v) { return v * zoom.den / zoom.num; };
    std::int64_t sl = toImage(l - origin.x()), st = toImage(t - origin.y());
    // The source keeps at least one pixel: at 4/3 a one-pixel side is drawn one pixel wide, and 1
    // * 3 / 4 truncates to 0.
    std::int64_t sr = std::max(sl + 1, toImage(r - origin.x())), sb = std::max(st + 1, toImage(b - origin.y()));
    DrawRects out;
    out.destination = QRect(ToInt(l), ToInt(t), ToInt(r - l), ToInt(b - t));
    out.source = QRect(ToInt(sl), ToInt(st), ToInt(sr - sl), ToInt(sb - st));
    return out;
}

QPoint ClientToImage(const QPoint& client, const QPoint& origin, const QPoint& scroll, const Zoom& zoom)
{
    if (zoom.num <= 0)
        return {};
    const std::int64_t x = (std::int64_t(client.x()) - origin.x() + scroll.x()) * zoom.den / zoom.num;
    const std::int64_t y = (std::int64_t(client.y()) - origin.y() + scroll.y()) * zoom.den / zoom.num;
    return QPoint(ToInt(x), ToInt(y));
}

QRect SelectionRect(const QPoint& from, const QPoint& to, QSize image)
{
    // Both corners belong to the rectangle, whichever way it was dragged.
    const QRect r(QPoint(std::min(from.x(), to.x()), std::min(from.y(), to.y())),
                  QPoint(std::max(from.x(), to.x()), std::max(from.y(), to.y())));
    // Equal corners on the image give a 1 x 1 rectangle, not an empty one.
    return r.intersected(QRect(QPoint(0, 0), image));
}

int PrinterZoomFactor(int printerDpi, int screenDpi)
{
    if (screenDpi <= 0 || printerDpi <= 0)
        return 1;
    int factor = printerDpi / screenDpi;
    // 360 over 96 is 3 remainder 72, so 4; 144 over 96 leaves exactly half and stays 1.
    if (printerDpi % screenDpi > screenDpi / 2)
        ++factor;
    return std::max(1, factor);
}

bool StepBrightness(double& value, bool up)
{
    if (up ? value >= 255 : value <= -255)
        return false;
    value += up ? 5 : -5;
    return true;
}

bool StepContrast(double& value, bool up)
{
    if (up ? value >= 2 : value <= -1)
        return false;
    value += up ? 0.1 : -0.1;
    return true;
}

bool StepGamma(double& value, bool up)
{
    // Stepping down only from above 0.2 keeps gamma positive.
    if (up ? value >= 2 : value <= 0.2)
        return false;
    value += up ? 0.1 : -0.1;
    return true;
}

}  // namespace fullview
