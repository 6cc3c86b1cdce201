#pragma once

#include "media/MediaSettings.h"
#include "platform/framework/ResourceManager.h"

#include <QByteArray>
#include <QImage>
#include <QString>

#include <cstdint>
#include <initializer_list>
#include <vector>

namespace kes::test {

// A w x h picture: red in the left half, blue in the right half, a green top-left pixel.
QImage Picture(int width, int height);
// Writes `picture` to `path` in an imaging format code; false on failure.
bool WriteImage(const QString& path, const QImage& picture, int format);
// The bytes of `picture` encoded in a format code.
QByteArray Encode(const QImage& picture, int format);

// A TIFF structure built entry by entry, in either byte order: directories of 12-byte
// entries, values placed after them. Offsets are relative to the TIFF header. Word-aligned
// builders start every piece at an even offset; others pack the pieces, so that offsets may
// be odd, as some cameras write them.
class TiffBuilder {
public:
    explicit TiffBuilder(bool bigEndian, bool wordAligned = true) : m_big(bigEndian), m_aligned(wordAligned) {}
    struct Entry {
        std::uint16_t tag, type;
        std::uint32_t count, value;
    };
    // Appends a directory at the end; returns its offset. `next` is the next-directory field.
    std::uint32_t AddDirectory(const std::vector<Entry>& entries, std::uint32_t next = 0);
    std::uint32_t AddBytes(const QByteArray& bytes);        // returns the offset
    std::uint32_t AddRational(std::uint32_t num, std::uint32_t den);
    void SetFirstDirectory(std::uint32_t offset);
    void Patch32(std::uint32_t offset, std::uint32_t value);
    std::uint32_t Size() const { return std::uint32_t(m_data.size()); }
    QByteArray Bytes() const;

private:
    void Put16(std::uint16_t v);
    void Put32(std::uint32_t v);
    void Align();
    bool m_big;
    bool m_aligned;
    QByteArray m_data = QByteArray(8, '\0');
};

// A JPEG of `picture` with an APP1 EXIF block holding `tiff` right after its start marker, or,
// as many cameras and phones write it, after a JFIF segment.
QByteArray JpegWithExif(const QImage& picture, const QByteArray& tiff, bool afterJfif = false);
// The TIFF block of an EXIF orientation alone.
QByteArray OrientationTiff(int orientation);
// The TIFF block a camera writes: the date taken (EXIF form, "YYYY:MM:DD hh:mm:ss") and the
// compression, shutter and aperture values that read as NORMAL, 1/125 and F/8.
QByteArray CameraTiff(const char* dateTaken);

bool WriteBytes(const QString& path, const QByteArray& bytes);

// The program's sound picture, as the resources hold it (RGB32).
inline QImage SoundPicture()
{
    return QImage(platform::framework::ResourceManager::ProgramResourcePath(
                      QStringLiteral("bitmaps/%1.png").arg(IDB_SOUND_PICTURE)))
        .convertToFormat(QImage::Format_RGB32);
}

}  // namespace kes::test
