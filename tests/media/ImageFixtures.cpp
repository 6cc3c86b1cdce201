/*
 * Builds special picture files in memory by driving libjpeg and zlib directly. The JPEG side
 * converts each pixel to ink values and compresses row by row into a buffer that libjpeg
 * allocates. The PNG side writes its chunks by hand and deflates one black row again and again, so
 * the raw pixels are never held in memory together.
 */
#include "tests/media/ImageFixtures.h"

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <vector>

#include <jpeglib.h>
#include <zlib.h>

namespace kes::test {

QByteArray CmykJpeg(const QImage& picture, bool adobe)
{
    const QImage rgb = picture.convertToFormat(QImage::Format_RGB32);
    jpeg_compress_struct info{};
    jpeg_error_mgr error{};
    // The error manager must be in place before the compressor is created. The standard one ends
    // the process on a fatal error, so no call here checks for failure.
    info.err = jpeg_std_error(&error);
    jpeg_create_compress(&info);
    unsigned char* out = nullptr;
    unsigned long size = 0;
    jpeg_mem_dest(&info, &out, &size);
    info.image_width = JDIMENSION(rgb.width());
    info.image_height = JDIMENSION(rgb.height());
    info.input_components = 4;
    info.in_color_space = JCS_CMYK;
    jpeg_set_defaults(&info);
    jpeg_set_colorspace(&info, JCS_CMYK);
    // These two flags come after jpeg_set_colorspace, which resets both and turns the Adobe marker
    // on for CMYK.
    info.write_Adobe_marker = adobe ? TRUE : FALSE;
    info.write_JFIF_header = FALSE;
    jpeg_set_quality(&info, 95, TRUE);
    jpeg_start_compress(&info, TRUE);
    std::vector<unsigned char> row(std::size_t(rgb.width()) * 4);
    for (int y = 0; y < rgb.height(); ++y) {
        for (int x = 0; x < rgb.width(); ++x) {
            const QRgb c = rgb.pixel(x, y);
            // Black takes the part common to all three inks. RGB (200, 100, 50) gives k = 55 and
            // inks 0, 100, 150, 55; the Adobe form stores 255, 155, 105, 200.
            const int k = 255 - std::max({qRed(c), qGreen(c), qBlue(c)});
            const int ink[4] = {255 - qRed(c) - k, 255 - qGreen(c) - k, 255 - qBlue(c) - k, k};
            for (int i = 0; i < 4; ++i)
                row[std::size_t(x) * 4 + std::size_t(i)] = static_cast<unsigned char>(adobe ? 255 - ink[i] : ink[i]);
        }
        JSAMPROW line = row.data();
        jpeg_write_scanlines(&info, &line, 1);
    }
    jpeg_finish_compress(&info);
    jpeg_destroy_compress(&info);
    // The buffer's address and size are final only after jpeg_finish_compress. The bytes are
    // copied here because the buffer itself must be released with free.
    QByteArray bytes(reinterpret_cast<const char*>(out), qsizetype(size));
    std::free(out);
    return bytes;
}

namespace {
// A PNG chunk's length counts the data alone, while its CRC covers type and data. Both numbers are
// stored high byte first.
void Chunk(QByteArray& png, const char* type, const QByteArray& data)
{
    const auto n = quint32(data.size());
    const char length[4] = {char(n >> 24), char(n >> 16), char(n >> 8), char(n)};
    png.append(length, 4);
    const QByteArray body = QByteArray(type, 4) + data;
    png.append(body);
    const quint32 crc = quint32(crc32(0, reinterpret_cast<const Bytef*>(body.constData()), uInt(body.size())));
    const char c[4] = {char(crc >> 24), char(crc >> 16), char(crc >> 8), char(crc)};
    png.append(c, 4);
}
}  // namespace

QByteArray HugePng(int width, int height)
{
    QByteArray png("\x89PNG\r\n\x1a\n", 8);
    const quint32 w = quint32(width), h = quint32(height);
    QByteArray header;
    for (quint32 v : {w, h})
        header.append(char(v >> 24)).append(char(v >> 16)).append(char(v >> 8)).append(char(v));
    // The explicit length keeps the zero bytes, which would otherwise end the string.
    header.append("\x08\x00\x00\x00\x00", 5);   // 8-bit grey, no interlace
    Chunk(png, "IHDR", header);

    // Every row: filter byte 0 and black pixels, deflated as one stream.
    z_stream z{};
    deflateInit(&z, 9);
    std::vector<unsigned char> row(std::size_t(width) + 1, 0);
    std::vector<unsigned char> out(1 << 16);
    QByteArray compressed;
    // One turn more than there are rows: the last has no input and only finishes the stream.
    for (int y = 0; y <= height; ++y) {
        const bool last = y == height;
        z.next_in = last ? nullptr : row.data();
        z.avail_in = last ? 0 : uInt(row.size());
        // A full output buffer may mean that more is waiting, so deflate is called again until it
        // leaves room.
        do {
            z.next_out = out.data();
            z.avail_out = uInt(out.size());
            deflate(&z, last ? Z_FINISH : Z_NO_FLUSH);
            compressed.append(reinterpret_cast<const char*>(out.data()), qsizetype(out.size() - z.avail_out));
        } while (z.avail_out == 0);
    }
    deflateEnd(&z);
    Chunk(png, "IDAT", compressed);
    Chunk(png, "IEND", QByteArray());
    return png;
}

}  // namespace kes::test
