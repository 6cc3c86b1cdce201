// Drawing through QPainter with the display adjustments, the clipboard copy.

#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/ImageRecord.h"

#include <QClipboard>
#include <QGuiApplication>
#include <QImage>
#include <QPainter>

#include <algorithm>
#include <cmath>

namespace platform::imaging {

using namespace detail;

namespace {

// The source rectangle of a draw, clipped to the image; empty when nothing is left.
QRect SourceOf(const ImageRecord& record)
{
    const QRect whole(0, 0, int(record.image->columns), int(record.image->rows));
    // Only a null rectangle stands for the whole image. In an image of 100 x 80, a source at (90,
    // 70) sized 50 x 50 is clipped to 10 x 10.
    return record.display.sourceRect.isNull() ? whole : record.display.sourceRect.intersected(whole);
}

// The pixels of `area` as a QImage.
bool Pixels(const ImageRecord& record, const QRect& area, QImage& out, const char* module, int line)
{
    // RGB32 takes four bytes per pixel, so rows have no padding and the library can fill the
    // buffer in one call. On little-endian machines its bytes lie in the order B, G, R, A, which
    // is the map asked for.
    out = QImage(area.size(), QImage::Format_RGB32);
    Exception ex;
    if (out.isNull() || !DispatchImage(record.image, area.x(), area.y(), unsigned(area.width()),
                                       unsigned(area.height()), "BGRA", CharPixel, out.bits(), &ex)) {
        ex.Push(module, line, kErrNoMemory);
        return false;
    }
    return true;
}

// Applies contrast, brightness and gamma through one table of 256 entries shared by the three
// colour channels, so the costly pow runs per grey value and not per pixel.
void Adjust(QImage& image, const DisplayState& d)
{
    if (d.contrast == 1.0 && d.brightness == 0.0 && d.gamma == 1.0)
        return;
    unsigned char lut[256];
    // The floor keeps the exponent 1/gamma at 100 or less.
    const double g = d.gamma > 0.01 ? d.gamma : 0.01;
    for (int v = 0; v < 256; ++v) {
        // With contrast 2 and brightness 10, a value of 100 becomes 2 * -28 + 128 + 10 = 82, and
        // 200 becomes 282, cut to 255. Clamping comes before pow, which gives NaN for a negative
        // base with a fractional exponent. Gamma 2 then lifts 64 to 128.
        const double linear = std::clamp(d.contrast * (v - 128) + 128 + d.brightness, 0.0, 255.0);
        lut[v] = static_cast<unsigned char>(std::lround(255.0 * std::pow(linear / 255.0, 1.0 / g)));
    }
    for (int y = 0; y < image.height(); ++y) {
        auto* row = reinterpret_cast<QRgb*>(image.scanLine(y));
        for (int x = 0; x < image.width(); ++x)
            row[x] = qRgb(lut[qRed(row[x])], lut[qGreen(row[x])], lut[qBlue(row[x])]);
    }
}

int Draw(Handle handle, QPainter& painter, const char* module, int line)
{
    ImageRecord* record = Find(handle, module, line);
    if (!record)
        return kErrInvalidImage;
    const QRect source = SourceOf(*record);
    // The device rectangle starts out empty, so SetDeviceRect must have succeeded before the first
    // draw.
    if (record->display.deviceRect.isEmpty() || source.isEmpty()) {
        PushError(module, line, kErrInvalidImage, "empty rectangle");
        return kErrInvalidImage;
    }
    QImage pixels;
    if (!Pixels(*record, source, pixels, module, line))
        return kErrNoMemory;
    // Works on the copy just made; the image in the record keeps its own values.
    Adjust(pixels, record->display);
    painter.save();
    // Smooths only when the width shrinks, as from 300 to 100; enlarged pixels keep hard edges.
    // The surrounding save and restore give the caller's hint back.
    painter.setRenderHint(QPainter::SmoothPixmapTransform,
                          record->display.deviceRect.width() < source.width());
    painter.drawImage(record->display.deviceRect, pixels);
    painter.restore();
    return 0;
}

}  // namespace

int SetDisplayPalette(Handle handle, const std::vector<QRgb>& palette)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    record->display.palette = palette;
    return 0;
}

int SetDisplayOption(Handle handle, int option)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    record->display.option = option;
    return 0;
}

int SetDisplayAdjust(Handle handle, double contrast, double brightness, double gamma)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    // Written as a negation so that NaN is refused as well.
    if (!(gamma > 0.0)) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "gamma must be positive");
        return kErrInvalidImage;
    }
    record->display.contrast = contrast;
    record->display.brightness = brightness;
    record->display.gamma = gamma;
    return 0;
}

int ResetSourceRect(Handle handle)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    record->display.sourceRect = QRect();
    return 0;
}

int SetDeviceRect(Handle handle, const QRect& rect)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    // Refused before anything is stored, so the previous rectangle stays in force.
    if (rect.isEmpty()) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "empty device rectangle");
        return kErrInvalidImage;
    }
    record->display.deviceRect = rect;
    return 0;
}

int SetSourceRect(Handle handle, const QRect& rect)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    // Stored first because SourceOf reads it from the record. On failure the source falls back to
    // the whole image, not to the rectangle set before; a null rectangle passes and selects the
    // whole image.
    record->display.sourceRect = rect;
    if (SourceOf(*record).isEmpty()) {
        record->display.sourceRect = QRect();
        PushError(KES_IMG_HERE, kErrInvalidImage, "source rectangle outside the image");
        return kErrInvalidImage;
    }
    return 0;
}

int SetDisplayColors(Handle handle, QRgb foreground, QRgb background)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    record->display.foreground = foreground;
    record->display.background = background;
    return 0;
}

int SetDisplayAngle(Handle handle, int angle)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    record->display.angle = angle;
    return 0;
}

int DrawScreen(Handle image, QPainter& painter)
{
    // The macro expands here, so errors are recorded under this function's name and not under the
    // shared Draw.
    return Draw(image, painter, KES_IMG_HERE);
}

int DrawPrinter(Handle image, QPainter& painter, int mode)
{
    return Draw(image, painter, KES_IMG_HERE);
}

int FullViewToggle(Handle handle, int query, int set, int& state)
{
    state = 0;
    return Find(handle, KES_IMG_HERE) ? 0 : kErrInvalidImage;
}

int CopyToClipboard(Handle handle, const QRect* area)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    const QRect whole(0, 0, int(record->image->columns), int(record->image->rows));
    // The area is in image pixels. Neither the source rectangle nor the display adjustments apply
    // to the copy.
    const QRect part = area ? area->intersected(whole) : whole;
    // The clipboard belongs to QGuiApplication; the cast gives null when there is no application
    // object or only a QCoreApplication.
    if (part.isEmpty() || !qobject_cast<QGuiApplication*>(QCoreApplication::instance())) {
        PushError(KES_IMG_HERE, kErrOperation, "nothing to copy or no clipboard");
        return kErrOperation;
    }
    QImage pixels;
    if (!Pixels(*record, part, pixels, KES_IMG_HERE))
        return kErrNoMemory;
    QGuiApplication::clipboard()->setImage(pixels);
    return 0;
}

}  // namespace platform::imaging
