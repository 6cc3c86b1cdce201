#include "media/CameraTags.h"

#include <QFile>

#include <algorithm>
#include <cmath>
#include <cstdint>
#include <set>

QString g_cameraDateTaken;
QString g_cameraQuality;
QString g_cameraShutter;
QString g_cameraAperture;

namespace {

constexpr std::uint16_t kTagExifPointer = 0x8769;
constexpr std::uint16_t kTagDateTimeOriginal = 0x9003;
constexpr std::uint16_t kTagCompressedBitsPerPixel = 0x9102;
constexpr std::uint16_t kTagShutterSpeedValue = 0x9201;
constexpr std::uint16_t kTagApertureValue = 0x9202;
constexpr std::uint16_t kTypeAscii = 2;
constexpr std::uint16_t kTypeLong = 4;
constexpr std::uint16_t kTypeRational = 5;
constexpr std::uint16_t kTypeSRational = 10;
constexpr int kMaxDirectories = 64;   // directories walked per file, chains included
constexpr int kMaxSegments = 256;     // JPEG segments looked at before the EXIF block

const char* const kApertures[] = {"F/6.7", "F/8", "F/9.5", "F/11", "F/13", "F/16",
                                  "F/19", "F/22", "F/27", "F/32", "F/38"};
const char* const kShutters[] = {"1/8", "1/10", "1/15", "1/20", "1/30", "1/45", "1/60", "1/90", "1/125",
                                 "1/180", "1/250", "1/350", "1/500", "1/750", "1/1000", "1/1500", "1/2000"};

// Reads the TIFF structure of one file. Every read is checked against the file's size, every
// directory is walked once (a chain that points back ends there), and any malformed piece ends
// the walk quietly, keeping what was found before it.
class TiffReader {
public:
    TiffReader(QFile& file, CameraTags& tags) : m_file(file), m_size(file.size()), m_tags(tags) {}

    bool Header(qint64 base)
    {
        unsigned char h[8];
        if (!Read(base, h, 8))
            return false;
        if (h[0] == 'I' && h[1] == 'I')
            m_big = false;
        else if (h[0] == 'M' && h[1] == 'M')
            m_big = true;
        else
            return false;
        if (U16(h + 2) != 42)
            return false;
        m_base = base;
        m_first = U32(h + 4);
        return true;
    }

    // A JPEG's EXIF block: its segments are walked from the start marker to the image data
    // (or the end); true when an EXIF segment holds a TIFF header.
    bool JpegExif()
    {
        unsigned char b[8];
        if (!Read(0, b, 2) || b[0] != 0xFF || b[1] != 0xD8)
            return false;
        qint64 at = 2;
        for (int n = 0; n < kMaxSegments; ++n) {
            if (!Read(at, b, 1) || b[0] != 0xFF)
                return false;
            // Any number of fill bytes may stand before a marker.
            do {
                ++at;
                if (!Read(at, b, 1))
                    return false;
            } while (b[0] == 0xFF);
            const unsigned char marker = b[0];
            if (marker == 0xD9 || marker == 0xDA)   // end of image, start of the image data
                return false;
            if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {   // no length
                ++at;
                continue;
            }
            if (!Read(at + 1, b, 2))
                return false;
            const int length = b[0] << 8 | b[1];   // counts itself, not the marker
            if (length < 2)
                return false;
            if (marker == 0xE1 && length >= 2 + 6 + 8 && Read(at + 3, b, 6) &&
                std::equal(b, b + 6, "Exif\0\0") && Header(at + 3 + 6))
                return true;
            at += 1 + length;
        }
        return false;
    }

    // The main chain; true when the EXIF pointer was seen.
    bool Walk()
    {
        WalkChain(m_first, false);
        return m_exifFound;
    }

private:
    bool Read(qint64 offset, unsigned char* out, qint64 n)
    {
        if (offset < 0 || n < 0 || offset > m_size || n > m_size - offset)
            return false;
        return m_file.seek(offset) && m_file.read(reinterpret_cast<char*>(out), n) == n;
    }
    std::uint16_t U16(const unsigned char* p) const
    {
        return m_big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
    }
    std::uint32_t U32(const unsigned char* p) const
    {
        return m_big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
                     : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
    }

    // A rational value (numerator / denominator); false for a short read or a zero denominator.
    bool Rational(std::uint16_t type, std::uint32_t offset, double& value)
    {
        unsigned char r[8];
        if (!Read(m_base + offset, r, 8))
            return false;
        const std::uint32_t num = U32(r);
        const std::uint32_t den = U32(r + 4);
        if (den == 0)
            return false;
        value = type == kTypeSRational
                    ? double(static_cast<std::int32_t>(num)) / double(static_cast<std::int32_t>(den))
                    : double(num) / double(den);
        return true;
    }

    // One entry of an EXIF directory; false ends the walk.
    bool ExifEntry(std::uint16_t tag, std::uint16_t type, std::uint32_t count, const unsigned char* field)
    {
        const std::uint32_t value = U32(field);
        if (tag == kTagDateTimeOriginal) {
            if (type != kTypeAscii)
                return false;
            unsigned char text[19] = {};
            const std::uint32_t n = std::min<std::uint32_t>(count, 19);
            // Up to four bytes sit in the entry itself; longer texts at the offset.
            if (count <= 4)
                std::copy(field, field + n, text);
            else if (!Read(m_base + value, text, n))
                return false;
            const auto end = std::find(text, text + n, 0);
            m_tags.dateTaken = QString::fromLatin1(reinterpret_cast<const char*>(text), int(end - text));
            return true;
        }
        if (tag != kTagCompressedBitsPerPixel && tag != kTagShutterSpeedValue && tag != kTagApertureValue)
            return true;
        // Cameras write the shutter speed as a signed rational and the others as unsigned ones.
        if (type != kTypeRational && type != kTypeSRational)
            return false;
        double v = 0;
        if (!Rational(type, value, v))
            return false;
        if (tag == kTagCompressedBitsPerPixel) {
            const double q = std::trunc(v);
            m_tags.quality = q <= 1 ? "BASIC" : q <= 3 ? "NORMAL" : q <= 15 ? "FINE" : "HI";
        } else if (tag == kTagShutterSpeedValue) {
            // Half-stop steps: twice the APEX value, rounded, indexes the table from Tv 3.
            const long i = std::clamp<long>(std::lround(std::clamp(2 * v, -1e6, 1e6)) - 6, 0, 16);
            m_tags.shutter = kShutters[i];
        } else {
            const long i = std::clamp<long>(std::lround(std::clamp(2 * v, -1e6, 1e6)) - 11, 0, 10);
            m_tags.aperture = kApertures[i];
        }
        return true;
    }

    // Walks a chain of directories; false when the walk must stop.
    bool WalkChain(std::uint32_t offset, bool exif)
    {
        while (offset != 0) {
            // Some cameras write directories at odd offsets: they are read where they are.
            if (!m_visited.insert(offset).second || int(m_visited.size()) > kMaxDirectories)
                return false;
            unsigned char countBytes[2];
            if (!Read(m_base + offset, countBytes, 2))
                return false;
            const unsigned count = U16(countBytes);
            for (unsigned i = 0; i < count; ++i) {
                unsigned char e[12];
                if (!Read(m_base + offset + 2 + qint64(i) * 12, e, 12))
                    return false;
                const std::uint16_t tag = U16(e);
                const std::uint16_t type = U16(e + 2);
                const std::uint32_t n = U32(e + 4);
                if (exif) {
                    if (!ExifEntry(tag, type, n, e + 8))
                        return false;
                } else if (tag == kTagExifPointer) {
                    m_exifFound = true;
                    if (type != kTypeLong || n != 1 || !WalkChain(U32(e + 8), true))
                        return false;
                }
            }
            unsigned char next[4];
            if (!Read(m_base + offset + 2 + qint64(count) * 12, next, 4))
                return false;
            offset = U32(next);
        }
        return true;
    }

    QFile& m_file;
    const qint64 m_size;           // bytes in the file; no read goes past it
    bool m_big = false;            // "MM": numbers are big-endian
    qint64 m_base = 0;             // where the TIFF header starts (0, or in a JPEG's EXIF segment)
    std::uint32_t m_first = 0;     // offset of the first directory
    bool m_exifFound = false;      // the EXIF pointer was seen
    std::set<std::uint32_t> m_visited;   // directory offsets walked so far
    CameraTags& m_tags;            // what was read
};

}  // namespace

int ReadCameraTags(const QString& path, CameraTags& tags)
{
    tags = CameraTags{};
    QFile file(path);
    if (!file.open(QIODevice::ReadOnly))
        return CAMERA_TAGS_NO_FILE;
    TiffReader reader(file, tags);
    // A TIFF file; a JPEG whose EXIF block follows the start marker at once; any other JPEG.
    if (!reader.Header(0) && !reader.Header(12) && !reader.JpegExif())
        return CAMERA_TAGS_NO_EXIF;
    if (!reader.Walk())
        return CAMERA_TAGS_NO_EXIF;
    if (tags.quality.isEmpty())
        tags.quality = QStringLiteral("HI");
    return CAMERA_TAGS_FOUND;
}

int ReadCameraTags(const QString& path)
{
    CameraTags tags;
    const int result = ReadCameraTags(path, tags);
    g_cameraDateTaken = tags.dateTaken;
    g_cameraQuality = tags.quality;
    g_cameraShutter = tags.shutter;
    g_cameraAperture = tags.aperture;
    return result;
}
