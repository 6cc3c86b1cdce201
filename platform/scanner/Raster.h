#pragma once

#include <QByteArray>

namespace platform::scanner {

// One scanned page as the device delivered it, before it becomes a bitmap.
//
// Invariants: data holds exactly height rows of bytesPerLine bytes each, top row first;
// a row holds width samples (Gray) or width interleaved red-green-blue triples (Rgb) of
// `depth` bits each: 1-bit samples are packed from the most significant bit on, a set bit
// being black; 16-bit samples are in the machine's byte order.
struct Raster {
    enum class Kind { Gray, Rgb };

    Kind kind = Kind::Gray;
    int depth = 8;          // bits per sample: 1, 8 or 16
    int width = 0;          // pixels per row
    int height = 0;         // rows
    int bytesPerLine = 0;   // bytes per row in data
    int dpi = 0;            // resolution, 0 when unknown
    QByteArray data;
};

// Makes a packed device-independent bitmap of a page: a 40-byte information header, the
// palette, the rows bottom-up, each padded to a multiple of 4 bytes. Gray pages of 1 bit
// become 1-bit bitmaps (palette white, black), other gray pages 8-bit bitmaps with a gray
// palette, colour pages 24-bit bitmaps; 16-bit samples keep their high byte, 1-bit colour
// samples become 0 or 255. Empty, with a reason in *error, when the page is malformed or too
// large for one block.
QByteArray MakePackedDib(const Raster& page, QString* error = nullptr);

}  // namespace platform::scanner
