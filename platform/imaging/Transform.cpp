// Quarter turns, scaling, depth changes, sharpening and softening.

#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/ImageRecord.h"

#include <algorithm>
#include <cmath>

namespace platform::imaging {

using namespace detail;

namespace {

// Keeps `next` as the record's image, or pushes the library's reason when it is null.
int Keep(ImageRecord& record, Image* next, int bits, Exception& ex, const char* module, int line)
{
    if (!next) {
        ex.Push(module, line, kErrOperation);
        return kErrOperation;
    }
    record.Replace(next, bits);
    return NormaliseClass(record, module, line) ? 0 : kErrOperation;
}

int Quantise(ImageRecord& record, unsigned colors, bool dither, bool gray, int bits,
             const char* module, int line)
{
    QuantizeInfo q;
    GetQuantizeInfo(&q);
    q.number_colors = colors;
    q.dither = dither ? MagickTrue : MagickFalse;
    if (gray)
        q.colorspace = GRAYColorspace;
    if (record.image->storage_class == PseudoClass && !SetImageType(record.image, TrueColorType)) {
        PushError(module, line, kErrOperation, "true colour conversion");
        return kErrOperation;
    }
    if (!QuantizeImage(&q, record.image)) {
        PushError(module, line, kErrOperation, "colour reduction");
        return kErrOperation;
    }
    record.bits = bits;
    record.Changed();
    return NormaliseClass(record, module, line) ? 0 : kErrOperation;
}

bool ValidSize(int width, int height)
{
    return width >= 1 && height >= 1 && width <= 65000 && height <= 65000;
}

// The kernel radius of sharpening and softening: about two sigmas, and never wider than the
// image (the library refuses kernels larger than the image); 0 when the image is too small.
double KernelRadius(const Image* image, double sigma)
{
    const long side = long(std::min(image->columns, image->rows));
    const long radius = std::min<long>(long(std::ceil(2 * sigma)), (side - 1) / 2);
    return radius < 1 ? 0.0 : double(radius);
}

// A scaled copy; null when the library failed (its reason in `ex`) or when the progress
// handler stopped the scaling (`cancelled`).
Image* Scaled(const Image* image, int width, int height, int method, Exception& ex, bool& cancelled)
{
    ProgressScope scaling;
    Image* scaled = method == 1 ? ScaleImage(image, unsigned(width), unsigned(height), &ex)
                                : ResizeImage(image, unsigned(width), unsigned(height), LanczosFilter, 1.0, &ex);
    cancelled = scaling.Cancelled();
    if (cancelled && scaled) {
        DestroyImage(scaled);
        scaled = nullptr;
    }
    return scaled;
}

// The scaled copy Scale and ScaleCopy start from, with faults reported as the caller's
// (`module`, `line`). Null with the code to return in `error`; with 0 there the library
// failed and its reason is in `ex`.
Image* ScaledCopy(Handle handle, int width, int height, int method, Exception& ex, ImageRecord*& record,
                  int& error, const char* module, int line)
{
    error = kErrInvalidImage;
    record = Find(handle, module, line);
    if (!record)
        return nullptr;
    if (!ValidSize(width, height) || (method != 1 && method != 2)) {
        PushError(module, line, kErrInvalidImage, "bad size or method");
        return nullptr;
    }
    bool cancelled = false;
    Image* scaled = Scaled(record->image, width, height, method, ex, cancelled);
    if (cancelled) {
        PushError(module, line, kErrCancelled, "stopped");
        error = kErrCancelled;
        return nullptr;
    }
    error = 0;
    return scaled;
}

}  // namespace

int QuarterTurn(Handle handle, int turns)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    if (turns < 1 || turns > 3) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad quarter turn");
        return kErrInvalidImage;
    }
    Exception ex;
    return Keep(*record, RotateImage(record->image, 90.0 * turns, &ex), record->bits, ex, KES_IMG_HERE);
}

int FreeTurn(Handle handle, double degrees, QRgb background)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    if (!std::isfinite(degrees)) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad angle");
        return kErrInvalidImage;
    }
    // The corners the turn uncovers take the background colour; the edges are smoothed, so the
    // result is always kept at 24 bits.
    record->image->background_color.red = ScaleCharToQuantum(qRed(background));
    record->image->background_color.green = ScaleCharToQuantum(qGreen(background));
    record->image->background_color.blue = ScaleCharToQuantum(qBlue(background));
    record->image->background_color.opacity = OpaqueOpacity;
    Exception ex;
    return Keep(*record, RotateImage(record->image, degrees, &ex), 24, ex, KES_IMG_HERE);
}

int Scale(Handle handle, int width, int height, int method)
{
    Exception ex;
    ImageRecord* record = nullptr;
    int error = 0;
    Image* scaled = ScaledCopy(handle, width, height, method, ex, record, error, KES_IMG_HERE);
    if (error)
        return error;
    return Keep(*record, scaled, 24, ex, KES_IMG_HERE);
}

int ScaleCopy(Handle handle, int width, int height, int method, Handle& out)
{
    out = kNoImage;
    Exception ex;
    ImageRecord* record = nullptr;
    int error = 0;
    Image* copy = ScaledCopy(handle, width, height, method, ex, record, error, KES_IMG_HERE);
    if (error)
        return error;
    if (!copy) {
        ex.Push(KES_IMG_HERE, kErrOperation);
        return kErrOperation;
    }
    auto next = std::make_unique<ImageRecord>();
    next->image = copy;
    next->bits = 24;
    next->exifOrientation = record->exifOrientation;
    if (!NormaliseClass(*next, KES_IMG_HERE))
        return kErrOperation;
    out = Register(std::move(next));
    return 0;
}

int Promote(Handle handle, int depthCode)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    if (depthCode == 3) {
        if (record->bits < 24) {
            record->bits = 24;
            if (!NormaliseClass(*record, KES_IMG_HERE))
                return kErrOperation;
        }
        return 0;
    }
    if (depthCode == 2) {
        if (record->bits < 8) {
            record->bits = 8;   // the palette and the pixels stay; the rows widen
            record->Changed();
        }
        return 0;
    }
    PushError(KES_IMG_HERE, kErrInvalidImage, "bad depth code");
    return kErrInvalidImage;
}

int ReduceTo4Bits(Handle handle, int method, int parameter)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    return Quantise(*record, 16, method == 2, false, 4, KES_IMG_HERE);
}

int ReduceTo256Colors(Handle handle, int method)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    return Quantise(*record, 256, method == 2, false, 8, KES_IMG_HERE);
}

int ReduceTo1Bit(Handle handle, int method, int parameter)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    if (method == 2)
        return Quantise(*record, 2, true, true, 1, KES_IMG_HERE);
    const int level = std::clamp(parameter, 0, 255);
    if (!SetImageType(record->image, GrayscaleType) ||
        !ThresholdImage(record->image, level * (MaxRGBDouble / 255.0))) {
        PushError(KES_IMG_HERE, kErrOperation, "threshold");
        return kErrOperation;
    }
    record->bits = 1;
    record->Changed();
    return NormaliseClass(*record, KES_IMG_HERE) ? 0 : kErrOperation;
}

int ConvertToGray(Handle handle)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    return Quantise(*record, 256, false, true, 8, KES_IMG_HERE);
}

int ColorOperation(Handle handle, int argument)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    if (argument != 0) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad colour operation");
        return kErrInvalidImage;
    }
    if (!NegateImage(record->image, MagickFalse)) {
        PushError(KES_IMG_HERE, kErrOperation, "negate");
        return kErrOperation;
    }
    record->Changed();
    return 0;
}

namespace {

// Sharpening and softening share their checks and their kernel: level 0..maxLevel gives a
// Gaussian whose sigma grows with it; an image too small for the kernel is left as it is.
// Errors are reported under the caller's name (`module`, at `line`).
template <typename Filter>
int ApplyKernel(Handle handle, int level, int maxLevel, const char* badLevel, Filter filter, const char* module, int line)
{
    ImageRecord* record = Find(handle, module, line);
    if (!record)
        return kErrInvalidImage;
    if (level < 0 || level > maxLevel) {
        PushError(module, line, kErrInvalidImage, badLevel);
        return kErrInvalidImage;
    }
    const double sigma = 0.5 + 0.3 * level;
    const double radius = KernelRadius(record->image, sigma);
    if (radius == 0.0)
        return 0;   // too small to have an edge to change
    Exception ex;
    return Keep(*record, filter(record->image, radius, sigma, &ex), 24, ex, module, line);
}

}  // namespace

int Sharpen(Handle handle, int level)
{
    return ApplyKernel(handle, level, 5, "bad sharpen level", SharpenImage, KES_IMG_HERE);
}

int Soften(Handle handle, int level)
{
    return ApplyKernel(handle, level, 4, "bad soften level", BlurImage, KES_IMG_HERE);
}

}  // namespace platform::imaging
