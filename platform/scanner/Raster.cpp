/*
 * Turns a scanned page into one memory block that holds a bitmap: header, palette and bottom-up
 * rows. MakePackedDib checks the page's shape, then the size of the result, then the amount of row
 * data, and allocates once these have passed. The block starts out zeroed, so bytes that no later
 * step writes, such as row padding, stay 0. Sample brings the different sample depths down to 8
 * bits.
 */
#include "Raster.h"

#include <QString>
#include <QtEndian>

#include <cstring>
#include <limits>

namespace platform::scanner {

namespace {

constexpr int kHeaderSize = 40;                 // BITMAPINFOHEADER
constexpr qint64 kLargestDib = 0x7FFF0000;      // one QByteArray

void Put16(char* p, uint16_t v) { qToLittleEndian(v, p); }
void Put32(char* p, uint32_t v) { qToLittleEndian(v, p); }

// Returns false so that a check can report and leave in one statement; with a null error the text
// is dropped.
bool Fail(QString* error, const char* text)
{
    if (error)
        *error = QString::fromLatin1(text);
    return false;
}

// The value of sample `index` of a row, scaled to 8 bits.
uint8_t Sample(const uchar* row, int depth, qint64 index)
{
    switch (depth) {
    case 1:
        // Bits count from the left: index 10 lies in byte 1 under mask 0x20.
        return (row[index / 8] & (0x80 >> (index % 8))) ? 255 : 0;
    case 16: {
        // The copy avoids a misaligned 16-bit read; the shift then takes the high byte on either
        // byte order, so 0xABCD gives 0xAB.
        uint16_t v;
        std::memcpy(&v, row + index * 2, 2);
        return static_cast<uint8_t>(v >> 8);
    }
    default:
        return row[index];
    }
}

bool CheckPage(const Raster& page, QString* error)
{
    if (page.width <= 0 || page.height <= 0)
        return Fail(error, "the page is empty");
    if (page.depth != 1 && page.depth != 8 && page.depth != 16)
        return Fail(error, "the scanner delivered an unsupported sample depth");
    // Ten 1-bit RGB pixels make 30 samples, so a row needs (30 + 7) / 8 = 4 bytes. Longer rows
    // pass, since rows are later addressed by bytesPerLine.
    const qint64 samples = qint64(page.width) * (page.kind == Raster::Kind::Rgb ? 3 : 1);
    const qint64 minLine = (samples * page.depth + 7) / 8;
    if (page.bytesPerLine < minLine)
        return Fail(error, "the scanner delivered rows shorter than their pixels");
    return true;
}

// Separate from CheckPage so that an oversized page is reported as too large before its data is
// measured. Surplus data is accepted.
bool CheckRows(const Raster& page, QString* error)
{
    if (qint64(page.data.size()) < qint64(page.bytesPerLine) * page.height)
        return Fail(error, "the scanner delivered fewer rows than announced");
    return true;
}

}  // namespace

QByteArray MakePackedDib(const Raster& page, QString* error)
{
    if (!CheckPage(page, error))
        return {};

    const bool gray = page.kind == Raster::Kind::Gray;
    const int bitCount = gray ? (page.depth == 1 ? 1 : 8) : 24;
    const int colours = bitCount == 24 ? 0 : (1 << bitCount);
    // Rounds up to whole 32-bit units: 10 pixels of 24 bits are 240 bits, (240 + 31) / 32 = 8
    // units, 32 bytes.
    const qint64 stride = ((qint64(page.width) * bitCount + 31) / 32) * 4;
    const qint64 imageSize = stride * page.height;
    const qint64 total = kHeaderSize + colours * 4 + imageSize;
    if (total > kLargestDib) {
        Fail(error, "the page is too large to be kept in memory");
        return {};
    }
    if (!CheckRows(page, error))
        return {};

    QByteArray dib(static_cast<qsizetype>(total), '\0');
    char* h = dib.data();
    // Dots per inch to dots per metre, rounded: 300 gives 11811. An unknown resolution is stored
    // as 0.
    const uint32_t pelsPerMeter = page.dpi > 0 ? static_cast<uint32_t>(page.dpi * 10000.0 / 254.0 + 0.5) : 0;
    Put32(h + 0, kHeaderSize);
    Put32(h + 4, static_cast<uint32_t>(page.width));
    Put32(h + 8, static_cast<uint32_t>(page.height));  // positive: bottom-up rows
    Put16(h + 12, 1);
    Put16(h + 14, static_cast<uint16_t>(bitCount));
    Put32(h + 16, 0);                                    // no compression
    Put32(h + 20, static_cast<uint32_t>(imageSize));
    Put32(h + 24, pelsPerMeter);
    Put32(h + 28, pelsPerMeter);
    Put32(h + 32, static_cast<uint32_t>(colours));
    Put32(h + 36, 0);

    uchar* palette = reinterpret_cast<uchar*>(h + kHeaderSize);
    for (int i = 0; i < colours; ++i) {
        // 1-bit pages: index 0 white, 1 black (a set bit is black); else a gray ramp.
        const uchar v = bitCount == 1 ? (i == 0 ? 255 : 0) : static_cast<uchar>(i);
        palette[i * 4 + 0] = palette[i * 4 + 1] = palette[i * 4 + 2] = v;
    }

    uchar* bits = palette + colours * 4;
    const auto* src = reinterpret_cast<const uchar*>(page.data.constData());
    for (int y = 0; y < page.height; ++y) {
        const uchar* in = src + qint64(y) * page.bytesPerLine;
        uchar* out = bits + qint64(page.height - 1 - y) * stride;
        if (bitCount == 1) {
            // The palette already makes a set bit black, so the packed bits are copied without
            // inversion.
            std::memcpy(out, in, static_cast<size_t>((page.width + 7) / 8));
        } else if (gray) {
            for (int x = 0; x < page.width; ++x)
                out[x] = Sample(in, page.depth, x);
        } else {
            for (int x = 0; x < page.width; ++x) {
                // Bitmaps store blue, green, red, so the source triple is reversed.
                out[x * 3 + 0] = Sample(in, page.depth, qint64(x) * 3 + 2);
                out[x * 3 + 1] = Sample(in, page.depth, qint64(x) * 3 + 1);
                out[x * 3 + 2] = Sample(in, page.depth, qint64(x) * 3 + 0);
            }
        }
    }
    return dib;
}

}  // namespace platform::scanner
