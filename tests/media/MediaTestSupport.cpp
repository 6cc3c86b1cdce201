/*
 * Makes the small pictures and hand-built TIFF and Exif blocks that the media tests read back.
 * Pictures are encoded through the imaging library, while TiffBuilder appends values to a byte
 * array and returns the offset of each block. Because a directory refers to its data by offset,
 * the data goes in first, then the inner directory, then the outer one, and last the link in the
 * header. JpegWithExif then places such a block inside a JPEG.
 */
#include "tests/media/MediaTestSupport.h"

#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"

#include <QFile>

namespace kes::test {

// Red on the left, blue on the right and one green corner, so a turned or mirrored copy can be
// told from the original. For width 9 the split is at 4: columns 0 to 3 are red, 4 to 8 blue.
QImage Picture(int width, int height)
{
    QImage image(width, height, QImage::Format_RGB32);
    for (int y = 0; y < height; ++y)
        for (int x = 0; x < width; ++x)
            image.setPixel(x, y, x < width / 2 ? qRgb(255, 0, 0) : qRgb(0, 0, 255));
    image.setPixel(0, 0, qRgb(0, 255, 0));
    return image;
}

// Failure shows only as an empty result, because the error list is cleared before returning.
QByteArray Encode(const QImage& picture, int format)
{
    namespace img = platform::imaging;
    img::Handle h = img::kNoImage;
    QByteArray bytes;
    if (img::CreateFromImage(picture, h) == 0)
        img::SaveBytes(h, format, bytes);
    img::Delete(h);
    img::ClearErrors();
    return bytes;
}

bool WriteBytes(const QString& path, const QByteArray& bytes)
{
    QFile f(path);
    return f.open(QIODevice::WriteOnly) && f.write(bytes) == bytes.size();
}

bool WriteImage(const QString& path, const QImage& picture, int format)
{
    const QByteArray bytes = Encode(picture, format);
    // An encoding failure returns before the file is opened, so no empty file is left behind.
    return !bytes.isEmpty() && WriteBytes(path, bytes);
}

void TiffBuilder::Put16(std::uint16_t v)
{
    // 0x0112 is stored as 01 12 in big-endian order and as 12 01 in little-endian order.
    const char b[2] = {char(m_big ? v >> 8 : v & 0xFF), char(m_big ? v & 0xFF : v >> 8)};
    m_data.append(b, 2);
}

void TiffBuilder::Put32(std::uint32_t v)
{
    if (m_big) {
        Put16(std::uint16_t(v >> 16));
        Put16(std::uint16_t(v));
    } else {
        Put16(std::uint16_t(v));
        Put16(std::uint16_t(v >> 16));
    }
}

void TiffBuilder::Align()
{
    if (m_aligned && m_data.size() % 2)
        m_data.append('\0');
}

// Returns the directory's offset for use in a parent entry or the header. Entries are written in
// the order given, without sorting or checks, so a test can also build odd files. A next of 0 ends
// the chain.
std::uint32_t TiffBuilder::AddDirectory(const std::vector<Entry>& entries, std::uint32_t next)
{
    Align();
    const std::uint32_t at = Size();
    Put16(std::uint16_t(entries.size()));
    for (const Entry& e : entries) {
        Put16(e.tag);
        Put16(e.type);
        Put32(e.count);
        // In big-endian order a 32-bit 6 would be 00 00 00 06, and a reader taking the first two
        // bytes would see 0.
        if (e.type == 3 && e.count == 1) {   // a SHORT sits in the first two bytes
            Put16(std::uint16_t(e.value));
            Put16(0);
        } else {
            // Written as it stands: the caller passes the value itself if it fits in four bytes,
            // otherwise its offset.
            Put32(e.value);
        }
    }
    Put32(next);
    return at;
}

std::uint32_t TiffBuilder::AddBytes(const QByteArray& bytes)
{
    Align();
    const std::uint32_t at = Size();
    m_data.append(bytes);
    return at;
}

std::uint32_t TiffBuilder::AddRational(std::uint32_t num, std::uint32_t den)
{
    Align();
    const std::uint32_t at = Size();
    Put32(num);
    Put32(den);
    return at;
}

void TiffBuilder::Patch32(std::uint32_t offset, std::uint32_t value)
{
    // Put32 can only append, so the data is cut at the offset, the value added and the old tail
    // put back after the four replaced bytes. The total size stays the same.
    QByteArray saved = m_data;
    m_data = saved.left(offset);
    Put32(value);
    m_data.append(saved.mid(offset + 4));
}

void TiffBuilder::SetFirstDirectory(std::uint32_t offset)
{
    // Bytes 4 to 7 of a TIFF header hold the offset of the first directory.
    Patch32(4, offset);
}

QByteArray TiffBuilder::Bytes() const
{
    // The byte-order mark and the number 42 go into a copy, so the builder can be used further.
    QByteArray out = m_data;
    out[0] = out[1] = m_big ? 'M' : 'I';
    out[2] = char(m_big ? 0 : 42);
    out[3] = char(m_big ? 42 : 0);
    return out;
}

QByteArray JpegWithExif(const QImage& picture, const QByteArray& tiff, bool afterJfif)
{
    QByteArray jpeg = Encode(picture, platform::imaging::kFormatJpeg);
    // The encoder's own JFIF segment, if any, goes; the one wanted is put back below.
    if (afterJfif && jpeg.size() > 6 && jpeg.startsWith("\xFF\xD8\xFF\xE0"))
        jpeg.remove(2, 2 + ((uchar(jpeg[4]) << 8) | uchar(jpeg[5])));
    QByteArray app1 = QByteArray("Exif\0\0", 6) + tiff;
    // The length counts its own two bytes but not the marker. It has 16 bits, so the TIFF block
    // may be at most 65527 bytes.
    const int length = int(app1.size()) + 2;
    QByteArray segment;
    segment.append(char(0xFF)).append(char(0xE1)).append(char(length >> 8)).append(char(length & 0xFF));
    segment.append(app1);
    if (afterJfif)
        segment.prepend(QByteArray("\xFF\xE0\x00\x10JFIF\x00\x01\x01\x00\x00\x01\x00\x01\x00\x00", 18));
    // Offset 2 is just behind the start-of-image marker. Without afterJfif, a JFIF segment from
    // the encoder stays and follows the Exif one.
    jpeg.insert(2, segment);
    return jpeg;
}

QByteArray OrientationTiff(int orientation)
{
    TiffBuilder t(false);
    t.SetFirstDirectory(t.AddDirectory({{0x0112, 3, 1, std::uint32_t(orientation)}}));
    return t.Bytes();
}

QByteArray CameraTiff(const char* dateTaken)
{
    TiffBuilder t(false);
    const std::uint32_t at = t.AddBytes(QByteArray(dateTaken, int(qstrlen(dateTaken)) + 1));
    // The rationals inside the braces are appended before AddDirectory starts, so they lie ahead
    // of the directory. The date's count includes its closing zero: 19 characters give 20.
    const std::uint32_t exif = t.AddDirectory({{0x9003, 2, std::uint32_t(qstrlen(dateTaken) + 1), at},
                                               {0x9102, 5, 1, t.AddRational(2, 1)},
                                               {0x9201, 10, 1, t.AddRational(7, 1)},
                                               {0x9202, 5, 1, t.AddRational(6, 1)}});
    t.SetFirstDirectory(t.AddDirectory({{0x8769, 4, 1, exif}}));
    return t.Bytes();
}

}  // namespace kes::test
