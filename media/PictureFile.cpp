/*
 * Reads a whole picture file into memory, decodes it with QImageReader and describes the result in
 * a bitmap header and a format code. Load changes the members only after decoding has succeeded.
 */
#include "media/PictureFile.h"

#include "platform/imaging/Imaging.h"

#include <QBuffer>
#include <QFile>
#include <QImageReader>

#include <unistd.h>

namespace {
constexpr qint64 kMaxPictureBytes = qint64(256) << 20;   // larger files are not read

// The codes are indexes into kFormatNames in MediaFile.cpp: 14 is "GIF", 33 is "PNG".
int FormatCode(const QByteArray& reader)
{
    if (reader == "gif")
        return 14;
    if (reader == "png")
        return 33;
    if (reader == "jpeg" || reader == "jpg")
        return 21;
    if (reader == "bmp")
        return 2;
    if (reader == "ico" || reader == "cur")
        return 17;
    return 40;   // TIFF: the stand-in for any other reader
}
}  // namespace

bool CPictureFile::Load(const QString& path)
{
    const int fd = platform::imaging::OpenRegularFile(path);
    if (fd < 0)
        return false;
    QFile file;
    // Once open succeeds, the QFile closes the descriptor on every return; if it fails, the
    // descriptor must be closed here.
    if (!file.open(fd, QIODevice::ReadOnly, QFileDevice::AutoCloseHandle)) {
        ::close(fd);
        return false;
    }
    if (file.size() <= 0 || file.size() > kMaxPictureBytes)
        return false;
    QByteArray bytes = file.readAll();
    // A short read is refused, so a truncated buffer never reaches the decoder.
    if (bytes.size() != file.size())
        return false;
    QBuffer buffer(&bytes);
    buffer.open(QIODevice::ReadOnly);
    QImageReader reader(&buffer);
    const QByteArray format = reader.format();
    QImage image = reader.read();
    if (image.isNull())
        return false;
    Clear();
    m_bitmap = image;
    m_header.biWidth = image.width();
    m_header.biHeight = image.height();
    m_header.biPlanes = 1;
    const int depth = image.depth();
    // A 32-bit image is described as 24 bits, while 1, 8 and 16 stay as they are.
    m_header.biBitCount = static_cast<std::uint16_t>(depth > 24 ? 24 : depth);
    m_nFormat = FormatCode(format);
    return true;
}

void CPictureFile::Clear()
{
    m_bitmap = QImage();
    m_header = {};
    m_nFormat = 0;
}
