/*
 * Holds one picture as an imaging library handle in m_image and loads, draws, converts, scales,
 * turns and saves it. The loaders decode into a local handle first and pass it to Replace, which
 * frees the old image, so a failed decode leaves the earlier one in place. Library results mostly
 * go through Ok, which turns the library's error stack into g_imageErrorText. File loads add the
 * EXIF angle to the caller's and record the sum in m_rotation; Rotate later turns only by the
 * difference. The JPEG quality and the wanted load size are library state outside the image, so
 * the methods that change them reset them after use.
 */
#include "media/DIB.h"

#include "media/ImageError.h"
#include "media/MediaFile.h"
#include "media/MediaSettings.h"
#include "media/PictureFile.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/ErrorStack.h"

#include <QByteArray>
#include <QFile>
#include <QGuiApplication>
#include <QIODevice>
#include <QImage>
#include <QPaintDevice>
#include <QPainter>
#include <QPixmap>
#include <QScreen>

#include <algorithm>
#include <cerrno>
#include <cmath>
#include <cstring>
#include <fcntl.h>
#include <unistd.h>
#include <vector>

namespace img = platform::imaging;

namespace {

constexpr std::size_t kMemorySlack = 61440;   // zero bytes after in-memory data
constexpr int kMaxThumbSource = 30000;        // larger files get no thumbnail

// The grabber is created on first use, so it can be set before any other static object of the
// program is ready. It starts empty, and GrabMovieFrame then answers GRAB_CANNOT_PLAY.
DIB::FrameGrabber& Grabber()
{
    static DIB::FrameGrabber grabber;
    return grabber;
}

// A library call's result: on failure the error stack becomes g_imageErrorText.
bool Ok(int rc)
{
    if (rc == 0)
        return true;
    ImageErrorStackToText();
    return false;
}

// The angle part of an EXIF orientation. A mirrored orientation shares the angle of its unmirrored
// neighbour (5 with 6, 7 with 8, 4 with 3); the mirroring itself is reported apart by
// GetExifOrientation. 2 and unknown values give 0.
int ExifAngle(int orientation)
{
    switch (orientation) {
    case 3:
    case 4: return 180;
    case 5:
    case 6: return 90;
    case 7:
    case 8: return 270;
    default: return 0;
    }
}

// Runs `save` with the process-wide JPEG quality set to `quality` for that save only: later
// saves that rely on the process-wide value (the stored thumbnails) keep theirs.
template <typename Save>
bool SaveWithJpegQuality(int quality, Save save)
{
    // 100 is what gets restored should GetControl fail without setting a value.
    int previous = 100;
    img::GetControl(img::kCtrlJpegQuality, previous);
    if (!Ok(img::SetControl(img::kCtrlJpegQuality, std::clamp(quality, 0, 100))))
        return false;
    // The result is kept aside so that the old quality is put back after a failed save too.
    const bool ok = save();
    img::SetControl(img::kCtrlJpegQuality, previous);
    return ok;
}

}  // namespace

// Brings an angle into 0..359. The remainder takes the sign of the dividend in C++, hence the
// added 360 and the second remainder: -90 gives -90, then 270; 720 gives 0.
int NormaliseAngle(int angle)
{
    return ((angle % 360) + 360) % 360;
}

DIB::DIB() = default;

DIB::~DIB()
{
    img::Delete(m_image);
}

bool DIB::IsEmpty() const
{
    return !img::IsValid(m_image);
}

// Takes ownership of the handle and frees the one held before, so pointers from GetInfoHeader and
// GetBits must not be used afterwards. Handing in the handle already held is harmless: it is not
// deleted.
void DIB::Replace(img::Handle image)
{
    if (image != m_image)
        img::Delete(m_image);
    m_image = image;
}

void DIB::SetFrameGrabber(FrameGrabber grabber)
{
    Grabber() = std::move(grabber);
}

// Turns the pixels by quarter turns only: -90 becomes 270 and so three quarters. 0 and angles that
// are not a multiple of 90 change nothing and count as success. m_rotation is left to the callers,
// which must keep it in step.
bool DIB::Turn(int degrees)
{
    const int d = NormaliseAngle(degrees);
    if (d != 90 && d != 180 && d != 270)
        return true;
    return Ok(img::QuarterTurn(m_image, d / 90));
}

// ---- drawing --------------------------------------------------------------------------------

// Draws with the display adjustments. The angle goes to the library as the display angle; the
// pixels are drawn as held (callers turn them first with Rotate).
bool DIB::Draw(QPainter& dc, const QRect& destination, const QRect* source, int angle)
{
    if (IsEmpty())
        return false;
    QPaintDevice* device = dc.device();
    const bool printing = device && device->devType() == QInternal::Printer;
    const int depth = device ? device->depth() : 32;
    // Screens of fewer than 15 bits per pixel get their own display option and, below, a gamma
    // lowered by 0.3 (1.0 becomes 0.7; 0.9 or less stays). Printers are exempt whatever their
    // depth.
    if (!printing && depth < 15 && !Ok(img::SetDisplayOption(m_image, 2)))
        return false;
    double gamma = m_gamma;
    if (!printing && depth < 15 && gamma > 0.9)
        gamma -= 0.3;
    if (!Ok(img::SetDisplayAdjust(m_image, m_contrast, m_brightness, gamma)))
        return false;
    // The source rectangle stays with the image between draws, so it is reset first; otherwise a
    // draw without `source` would show the part chosen by an earlier one.
    img::ResetSourceRect(m_image);
    bool ok = img::SetDeviceRect(m_image, destination) == 0;
    if (ok && source)
        ok = img::SetSourceRect(m_image, *source) == 0;
    img::SetDisplayColors(m_image, qRgb(0, 0, 0), qRgb(0, 0, 0));
    img::SetDisplayAngle(m_image, angle);
    if (ok)
        ok = (printing ? img::DrawPrinter(m_image, dc, 1) : img::DrawScreen(m_image, dc)) == 0;
    // The text has to be taken before ClearErrors empties the stack.
    if (!ok)
        ImageErrorStackToText();
    img::ClearErrors();
    return ok;
}

// ---- facts ----------------------------------------------------------------------------------

const img::BitmapInfoHeader* DIB::GetInfoHeader()
{
    if (IsEmpty())
        return nullptr;
    const img::BitmapInfoHeader* header = img::Header(m_image);
    if (!header)
        ImageErrorStackToText();
    return header;
}

// Bytes of the colour table between header and pixels: an 8-bit image with a 40-byte header has
// 256 x 4 = 1024, with another header size 256 x 3 = 768. Without a palette or an image it is 0.
int DIB::GetPaletteSize()
{
    const img::BitmapInfoHeader* header = GetInfoHeader();
    if (!header)
        return 0;
    return GetNumColors() * (header->biSize == 40 ? 4 : 3);
}

// Relies on header, colour table and pixels lying in one block in that order. Null without an
// image.
const unsigned char* DIB::GetBits()
{
    const img::BitmapInfoHeader* header = GetInfoHeader();
    if (!header)
        return nullptr;
    return reinterpret_cast<const unsigned char*>(header) + header->biSize + GetPaletteSize();
}

// 0 stands for no image as well as for a failed query, here and in GetHeight and GetBitsPerPixel.
// Callers that divide by a side must test for it first, as LoadThumbnailFromMemory and
// GrabMovieFrame do.
int DIB::GetWidth()
{
    int w = 0, h = 0, bits = 0;
    if (IsEmpty() || !Ok(img::Dimensions(m_image, w, h, bits)))
        return 0;
    return w;
}

int DIB::GetHeight()
{
    int w = 0, h = 0, bits = 0;
    if (IsEmpty() || !Ok(img::Dimensions(m_image, w, h, bits)))
        return 0;
    return h;
}

unsigned short DIB::GetBitsPerPixel()
{
    int w = 0, h = 0, bits = 0;
    if (IsEmpty() || !Ok(img::Dimensions(m_image, w, h, bits)))
        return 0;
    return static_cast<unsigned short>(bits);
}

// The full table size for the depth, not a count of colours in use; 0 for depths without a palette
// and for no image.
int DIB::GetNumColors()
{
    switch (GetBitsPerPixel()) {
    case 1: return 2;
    case 4: return 16;
    case 8: return 256;
    default: return 0;
    }
}

// An upper size for the buffer given to SaveToMemory; -1 without an image or when the size does
// not fit an int.
int DIB::GetSaveBufferSize()
{
    const img::BitmapInfoHeader* header = GetInfoHeader();
    if (!header)
        return -1;
    // Run-length compressed pixels (1 and 2) have no size that follows from the sides, so the
    // header's own is taken. Otherwise rows are padded to four bytes: 101 pixels of 24 bits are
    // 2424 bits, (2424 + 31) / 32 = 76 words, 304 bytes. The height is negative in a top-down
    // image, hence the absolute value.
    long long pixels = 0;
    if (header->biCompression == 1 || header->biCompression == 2)
        pixels = header->biSizeImage;
    else
        pixels = (static_cast<long long>(header->biWidth) * header->biBitCount + 31) / 32 * 4 *
                 std::llabs(static_cast<long long>(header->biHeight));
    // 14 is the BMP file header, and the whole is doubled for spare room: 101 x 10 pixels of 24
    // bits give 2 x (14 + 40 + 0 + 3040) = 6188. The sum is made in 64 bits so that a size too
    // large is noticed before the cast.
    const long long size = 2 * (14 + static_cast<long long>(header->biSize) + GetPaletteSize() + pixels);
    return size > INT32_MAX ? -1 : static_cast<int>(size);
}

bool DIB::GetExifOrientation(int& angle, bool& mirrored)
{
    angle = 0;
    mirrored = false;
    int orientation = 0;
    if (IsEmpty() || img::ExifOrientation(m_image, orientation) != 0 || orientation < 1 || orientation > 8) {
        // A picture without an orientation is an ordinary case: its errors are dropped so that
        // they do not turn up in the text of a later failure.
        img::ClearErrors();
        return false;
    }
    angle = ExifAngle(orientation);
    mirrored = orientation == 2 || orientation == 4 || orientation == 5 || orientation == 7;
    return true;
}

// ---- clipboard and copies ---------------------------------------------------------------------

bool DIB::CopyToClipboard(const QRect* area)
{
    return !IsEmpty() && Ok(img::CopyToClipboard(m_image, area));
}

// Copies by saving the source as a BMP in memory and decoding that. Only the picture is carried
// over; fields such as m_rotation and m_path keep their values. Replace comes last, so a failure
// at any step leaves this image as it was.
bool DIB::CopyFrom(const DIB* source)
{
    if (!source || source->IsEmpty())
        return false;
    DIB* from = const_cast<DIB*>(source);
    const int size = from->GetSaveBufferSize();
    if (size <= 0)
        return false;
    std::vector<unsigned char> buffer(static_cast<std::size_t>(size));
    const int written = from->SaveToMemory(buffer.data(), buffer.size());
    if (written <= 0)
        return false;
    img::Handle copy = img::kNoImage;
    if (!Ok(img::ReadMemory(buffer.data(), static_cast<std::size_t>(written), copy)))
        return false;
    Replace(copy);
    return true;
}

// ---- loading --------------------------------------------------------------------------------

bool DIB::LoadSoundPicture()
{
    // Read once and shared by every later call. If that one read fails the picture stays null, and
    // each later call fails with the read error as well.
    static const QImage picture(platform::framework::ResourceManager::ProgramResourcePath(
        QStringLiteral("bitmaps/%1.png").arg(IDB_SOUND_PICTURE)));
    if (picture.isNull()) {
        ImageErrorCodeText(img::kErrRead);
        return false;
    }
    return CreateFromBitmap(picture);
}

// `angle` goes in as the turn the caller wants and comes back as the total turn, EXIF angle
// included. `result` is written only once the file could be opened.
bool DIB::LoadFile(const QString& path, int page, int& angle, int* result)
{
    const int fd = img::OpenRegularFile(path);
    if (fd < 0) {
        if (errno != 0)
            SetImageErrorFromLastError();
        else
            ImageErrorCodeText(img::kErrRead);   // a FIFO, a device or a folder
        return false;
    }
    img::Handle image = img::kNoImage;
    const int rc = img::ReadFile(fd, page, image, path);
    ::close(fd);
    // Handed out before the failure return, because Load tells a missing page from other errors by
    // it.
    if (result)
        *result = rc;
    if (!Ok(rc))
        return false;
    return TakeFileImage(image, angle);
}

bool DIB::LoadFileBytes(const std::vector<unsigned char>& bytes, const QString& path, int page, int& angle)
{
    img::Handle image = img::kNoImage;
    if (!Ok(img::ReadMemory(bytes.data(), bytes.size(), image, page, path)))
        return false;
    return TakeFileImage(image, angle);
}

// Takes over a freshly decoded file image and turns it upright. With an EXIF angle of 90 and a
// wanted angle of 270 the sum is 360, so `angle` and m_rotation become 0 and nothing is turned;
// m_exifRotation keeps the file's own 90.
bool DIB::TakeFileImage(img::Handle image, int& angle)
{
    Replace(image);
    int exifAngle = 0;
    bool mirrored = false;
    if (!GetExifOrientation(exifAngle, mirrored))
        exifAngle = 0;
    m_exifRotation = exifAngle;
    angle = NormaliseAngle(exifAngle + angle);
    m_rotation = angle;
    return Turn(angle);
}

bool DIB::LoadViaPicture(const QString& path, int& format, int& compression,
                         img::BitmapInfoHeader& header, int& angle)
{
    CPictureFile picture;
    if (!picture.Load(path))
        return false;
    img::Handle image = img::kNoImage;
    if (img::CreateFromImage(picture.m_bitmap, image) != 0) {
        ImageErrorStackToText();
        return false;
    }
    Replace(image);
    header = picture.m_header;
    header.biSize = 40;
    compression = 0;
    format = picture.m_nFormat;
    m_exifRotation = 0;
    angle = NormaliseAngle(angle);
    m_rotation = angle;
    return Turn(angle);
}

// The second way for a file FileInfo could not describe. It must follow that failure directly,
// since ReadImageErrorStack decides from the errors still on the stack whether CPictureFile is
// tried. On success the image is already loaded and turned, and `info` has its format and header.
bool DIB::LoadUndescribed(const QString& path, img::FileInformation& info, int& angle)
{
    if (!ReadImageErrorStack())
        return false;
    int compression = 0;
    return LoadViaPicture(path, info.format, compression, info.header, angle);
}

bool DIB::Load(const QString& path, int angle)
{
    g_imageErrorText.clear();
    if (IsSoundFile(path)) {
        if (!LoadSoundPicture())
            return false;
        m_path = path;
        return true;
    }
    img::FileInformation info;
    bool fromPicture = false;
    if (img::FileInfo(path, info) != 0) {
        if (!LoadUndescribed(path, info, angle))
            return false;
        fromPicture = true;
    }
    m_format = info.format;
    bool ok = true;
    if (info.format == IMG_FORMAT_PHOTOCD) {
        // Photo CD pages: 1 the base image, 2 and 3 the smaller ones, 4 to 6 the larger ones.
        const int setting = GetMediaSettings().pcdPage;
        // Settings 0, 1, 2 give pages 3, 2, 1 and settings 3, 4, 5 give pages 4, 5, 6; a setting
        // above 5 gives the base page 1.
        const int page = setting >= 0 && setting <= 2 ? 3 - setting : setting <= 5 ? setting + 1 : 1;
        // LoadFile leaves this untouched when the file cannot be opened; 0 then keeps the message
        // about the missing page from replacing the real error.
        int rc = 0;
        ok = LoadFile(path, page, angle, &rc);
        if (!ok && rc == img::kErrNoPage) {
            // The file lacks the larger picture asked for: say which one.
            int width = 0, height = 0;
            PhotoCdSize(setting, width, height);
            g_imageErrorText = platform::framework::FormatString(IDS_PCD_NO_RESOLUTION, width, height);
        }
        if (ok && GetMediaSettings().pcdColor == 0)
            ok = Ok(img::ConvertToGray(m_image));
        else if (ok && GetMediaSettings().pcdColor == 2)
            ok = Ok(img::ReduceTo256Colors(m_image, 1));
    } else if (!fromPicture) {
        ok = LoadFile(path, 1, angle);
    }
    if (ok)
        m_path = path;
    return ok;
}

// Only `angle` turns the picture: no EXIF orientation is asked for here and m_rotation is not set,
// unlike in TakeFileImage.
bool DIB::LoadFromMemory(const void* data, std::size_t length, int angle)
{
    if (!data || length == 0)
        return false;
    // The decoder never reads past `length`; the copy with zero slack keeps the bytes that
    // callers hand in (which may be a record set's buffer) apart from the decode.
    std::vector<unsigned char> block(length + kMemorySlack, 0);
    std::memcpy(block.data(), data, length);
    img::Handle image = img::kNoImage;
    if (!Ok(img::ReadMemory(block.data(), length, image)))
        return false;
    Replace(image);
    return Turn(angle);
}

// Makes a picture that fits the box. Videos go to the frame grabber and sounds get the fixed sound
// picture; other files are described first, checked, then decoded and scaled. m_fileInfo is
// emptied at the start and filled only for a file that passes the checks.
bool DIB::LoadThumbnail(const QString& path, int boxWidth, int boxHeight)
{
    g_imageErrorText.clear();
    m_fileInfo = {};
    m_bFileInfoFromPicture = false;
    if (IsVideoFile(path)) {
        const int grab = GrabMovieFrame(path, boxWidth, boxHeight);
        if (grab == GRAB_OK)
            return true;
        // Only a video that cannot be played goes on to be tried as a picture file; a cancelled
        // grab ends here.
        if (grab != GRAB_CANNOT_PLAY)
            return false;
    } else if (IsSoundFile(path)) {
        return LoadSoundPicture();
    }
    img::FileInformation info;
    // With all bits set, a width or height that nobody fills in reads as -1 and is refused by the
    // size check below.
    std::memset(static_cast<void*>(&info.header), 0xFF, sizeof info.header);
    bool fromPicture = false;
    int angle = 0;
    // The file is read once: its facts, then its pixels from the same bytes.
    std::vector<unsigned char> bytes;
    if (img::FileInfo(path, info, &bytes) != 0) {
        if (!LoadUndescribed(path, info, angle))
            return false;
        fromPicture = true;
    }
    img::ClearErrors();
    int w = info.header.biWidth;
    int h = info.header.biHeight;
    // The bit count is held against 24 per plane, so 32 bits in one plane are refused while 24
    // pass.
    const bool describable = info.format >= 1 && info.format <= 60 && info.header.biSize != 0xFFFF &&
                             info.header.biBitCount <= 24 * info.header.biPlanes &&
                             !(info.format == IMG_FORMAT_PICT && info.compression != 0);
    if (!describable) {
        ImageErrorCodeText(img::kErrUnknownFormat);
        return false;
    }
    // A header without pixels would make the fit below divide by zero.
    if (w < 1 || h < 1 || w > kMaxThumbSource || h > kMaxThumbSource) {
        ImageErrorCodeText(img::kErrTooLarge);
        return false;
    }
    // LoadViaPicture applies no EXIF turn, so its sides are taken as they are. For other files a
    // quarter turn swaps the sides, because the box has to fit the picture as it will stand after
    // TakeFileImage.
    const int exifTurn = fromPicture ? 0 : ExifAngle(info.exifOrientation);
    if (exifTurn == 90 || exifTurn == 270)
        std::swap(w, h);

    // Fit into the box: the larger scale that keeps both sides inside it, at least 2 pixels.
    const double r = std::min(double(boxWidth) / w, double(boxHeight) / h);
    // 4000 x 3000 in a box of 160 x 160 has r = 0.04 and becomes 160 x 120. A strip of 10000 x 10
    // has r = 0.016; its height of 0.16 is cut to 0 and raised to 2.
    int tw = std::max(2, static_cast<int>(r * w));
    int th = std::max(2, static_cast<int>(r * h));
    // The minimum of 2 can exceed a box side of 1, so the box has the last word; a box side of 0
    // is then refused below.
    if (tw > boxWidth)
        tw = boxWidth;
    if (th > boxHeight)
        th = boxHeight;
    if (tw < 1 || th < 1) {
        ImageErrorCodeText(img::kErrInvalidImage);
        return false;
    }

    // Set before decoding, so the facts remain even if the pixels cannot be read afterwards.
    m_fileInfo = info;
    m_bFileInfoFromPicture = fromPicture;
    bool ok = true;
    if (info.format == IMG_FORMAT_PHOTOCD) {
        angle = 0;
        ok = LoadFileBytes(bytes, path, 1, angle) && Ok(img::Scale(m_image, tw, th, 2));
    } else {
        const bool shrink = tw < w || th < h;
        // A smaller picture is enlarged unless the setting forbids it: 100 x 80 in 160 x 160
        // becomes 160 x 128, or stays 100 x 80.
        const bool needsScaling = shrink || !GetMediaSettings().dontScaleThumbUp;
        if (!fromPicture) {
            // The decoder may decode a JPEG at a fraction of its size, never below the target;
            // the hint is in the file's stored orientation.
            if (shrink)
                (exifTurn == 90 || exifTurn == 270) ? img::SetWantedLoadSize(th, tw)
                                                    : img::SetWantedLoadSize(tw, th);
            angle = 0;
            ok = LoadFileBytes(bytes, path, 1, angle);
            // Also reached after a failed load; a hint left standing would affect the next decode.
            img::SetWantedLoadSize(0, 0);
        }
        if (ok && needsScaling) {
            // Palette images go to 24 bits first, so that scaled pixels are not tied to the
            // palette's colours.
            if (GetBitsPerPixel() <= 8)
                ok = Ok(img::Promote(m_image, 3));
            // The scaled picture is a second image, so the decoded one is still held if scaling
            // fails.
            img::Handle scaled = img::kNoImage;
            if (ok)
                ok = Ok(img::ScaleCopy(m_image, tw, th, 2, scaled));
            if (ok)
                Replace(scaled);
        }
    }
    img::ClearErrors();
    return ok;
}

bool DIB::LoadThumbnailFromMemory(const void* data, std::size_t length, int boxWidth, int boxHeight)
{
    int w = 0, h = 0;
    {
        // A first full decode only to learn the sides, which the size hint for the real decode
        // needs. The block frees this image before the second decode begins.
        DIB probe;
        if (!probe.LoadFromMemory(data, length, 0))
            return false;
        w = probe.GetWidth();
        h = probe.GetHeight();
    }
    if (w == 0 || h == 0 || boxWidth < 1 || boxHeight < 1)
        return false;
    // The longer side takes the box's side and the other follows in proportion: 400 x 300 in 160 x
    // 160 gives 160 x 120, and 300 x 400 gives 120 x 160. Very thin pictures keep at least one
    // pixel.
    const int tw = std::max(1, w < h ? w * boxHeight / h : boxWidth);
    const int th = std::max(1, w < h ? boxHeight : h * boxWidth / w);
    bool ok = false;
    if (boxWidth < w || boxHeight < h) {
        // The decoder is asked for four times the target, 640 x 480 for 160 x 120, so that the
        // final Scale still has detail to work from.
        img::SetWantedLoadSize(4 * tw, 4 * th);
        ok = LoadFromMemory(data, length, 0);
        img::SetWantedLoadSize(0, 0);
        if (ok && GetBitsPerPixel() < 24)
            ok = Ok(img::Promote(m_image, 3));
        if (ok)
            ok = Ok(img::Scale(m_image, tw, th, 1));
    } else {
        const bool enlarge = !GetMediaSettings().dontScaleThumbUp;
        if (enlarge)
            img::SetWantedLoadSize(tw, th);
        ok = LoadFromMemory(data, length, 0);
        if (enlarge)
            img::SetWantedLoadSize(0, 0);
        if (ok && GetBitsPerPixel() < 24)
            ok = Ok(img::Promote(m_image, 3));
    }
    return ok;
}

// Lets the grabber put a frame into this image, then fits it to the box. An exception from the
// grabber counts as a cancelled grab, so none of them reaches LoadThumbnail.
int DIB::GrabMovieFrame(const QString& path, int boxWidth, int boxHeight)
{
    int result = GRAB_CANNOT_PLAY;
    if (Grabber()) {
        try {
            result = Grabber()(*this, path);
        } catch (...) {
            result = GRAB_CANCELLED;
        }
    }
    if (result == GRAB_CANCELLED)
        g_imageErrorText = platform::framework::ResourceManager::Instance().String(IDS_FRAME_GRAB_CANCELLED);
    if (result != GRAB_OK || IsEmpty())
        return result;
    const int w = GetWidth();
    const int h = GetHeight();
    if (w < 1 || h < 1)
        return result;
    const int tw = std::max(1, w >= h ? boxWidth : w * boxHeight / h);
    const int th = std::max(1, w >= h ? h * boxWidth / w : boxHeight);
    // From here on failures do not change the result: a frame that could not be promoted,
    // sharpened or scaled is still a frame.
    if (GetBitsPerPixel() < 24)
        Ok(img::Promote(m_image, 3));
    // Screens exist only under a QGuiApplication; the cast gives null for a plain core application
    // or none at all, and the sharpening for screens of 8 bits or fewer is then skipped.
    const QScreen* screen = qobject_cast<QGuiApplication*>(QCoreApplication::instance())
                                ? QGuiApplication::primaryScreen() : nullptr;
    if (screen && screen->depth() <= 8)
        Ok(img::Sharpen(m_image, 5));
    Ok(img::Scale(m_image, tw, th, 1));
    return result;
}

// ---- saving ---------------------------------------------------------------------------------

bool DIB::RecompressJpeg(int quality)
{
    if (IsEmpty())
        return false;
    // The image is encoded as JPEG at this quality and decoded again, so that it shows the losses
    // such a save would bring.
    quality = std::clamp(quality, 0, 100);
    if (!Ok(img::SetControl(img::kCtrlJpegQuality, quality)))
        return false;
    std::size_t size = 0;
    bool ok = Ok(img::JpegEncodedSize(m_image, size));
    std::vector<unsigned char> block;
    std::size_t written = 0;
    if (ok) {
        block.assign(size + kMemorySlack, 0);
        ok = Ok(img::SaveMemory(m_image, block.data(), block.size(), IMG_FORMAT_JPEG, written));
    }
    // Stands before the failure check, so a failed encode does not leave the lower quality in
    // force.
    img::SetControl(img::kCtrlJpegQuality, 100);
    if (!ok)
        return false;
    img::Handle image = img::kNoImage;
    if (!Ok(img::ReadMemory(block.data(), written, image)))
        return false;
    Replace(image);
    return true;
}

bool DIB::WriteBmp(QIODevice& file)
{
    return SaveToFile(file, IMG_FORMAT_BMP, 100);
}

// Writes a BMP and returns its length in bytes, or -1. A buffer of GetSaveBufferSize bytes is what
// CopyFrom uses.
int DIB::SaveToMemory(void* buffer, std::size_t length)
{
    if (IsEmpty() || !buffer)
        return -1;
    std::size_t written = 0;
    if (!Ok(img::SaveMemory(m_image, buffer, length, IMG_FORMAT_BMP, written)))
        return -1;
    return static_cast<int>(written);
}

bool DIB::SaveToFile(QIODevice& file, int format, int quality)
{
    if (IsEmpty())
        return false;
    QByteArray bytes;
    // Everything is encoded in memory first, so a failed encode writes nothing to the device. A
    // short write counts as an error below.
    if (!SaveWithJpegQuality(quality, [&] { return Ok(img::SaveBytes(m_image, format, bytes)); }))
        return false;
    if (file.write(bytes) != bytes.size()) {
        ImageErrorCodeText(img::kErrWrite);
        return false;
    }
    return true;
}

// The new file is written beside the old one and renamed over it once complete: a failed
// save leaves an existing file untouched.
bool DIB::SaveAs(const QString& path, int quality, int format)
{
    if (IsEmpty())
        return false;
    return SaveWithJpegQuality(quality, [&] { return Ok(img::SaveFile(m_image, path, format)); });
}

bool DIB::SaveAsJpeg(const QString& path, int quality)
{
    return SaveAs(path, quality, IMG_FORMAT_JPEG);
}

// ---- creating -------------------------------------------------------------------------------

bool DIB::CreateFromCBitmap(const QPixmap& bitmap)
{
    return CreateFromBitmap(bitmap.toImage());
}

bool DIB::CreateFromBitmap(const QImage& bitmap)
{
    img::Handle image = img::kNoImage;
    if (!Ok(img::CreateFromImage(bitmap, image)) || !img::IsValid(image))
        return false;
    Replace(image);
    return true;
}

bool DIB::CreateFromPackedDib(const void* dib, std::size_t length)
{
    img::Handle image = img::kNoImage;
    if (!Ok(img::CreateFromPackedDib(dib, length, image)))
        return false;
    Replace(image);
    return true;
}

// The held image keeps its size; the result is a separate bitmap, null on failure.
QImage DIB::CreateScaledBitmap(int width, int height)
{
    QImage bitmap;
    if (IsEmpty() || !Ok(img::ToImage(m_image, width, height, bitmap)))
        return QImage();
    return bitmap;
}

// ---- converting -----------------------------------------------------------------------------

// Colour conversions of the batch converter by type:
//   0 none; 1 to 24 bits; 2 to 16 colours undithered; 3 to 16 colours dithered; 4 to 256
//   colours dithered; 5 to 256 colours undithered; 6 to 256 greys; 7 to black and white by
//   threshold 128; 8 to black and white dithered; 9 negative.
// Types 2 to 6 need 8 bits or more: an image of fewer bits is promoted to 8 bits instead, as is
// any image of fewer bits for a type above 9.
bool DIB::ConvertColors(int type)
{
    if (IsEmpty())
        return false;
    if (type == 0)
        return true;
    const int bits = GetBitsPerPixel();
    if (bits < 8 && ((type >= 2 && type <= 6) || type > 9))
        return Ok(img::Promote(m_image, 2));
    // In the reductions below, 1 as the first number after the image means undithered and 2
    // dithered. A type outside 0 to 9 ends in the default.
    switch (type) {
    case 1: return Ok(img::Promote(m_image, 3));
    case 2: return Ok(img::ReduceTo4Bits(m_image, 1, 128));
    case 3: return Ok(img::ReduceTo4Bits(m_image, 2, 0));
    case 4: return Ok(img::ReduceTo256Colors(m_image, 2));
    case 5: return Ok(img::ReduceTo256Colors(m_image, 1));
    case 6: return Ok(img::ConvertToGray(m_image));
    case 7: return Ok(img::ReduceTo1Bit(m_image, 1, 128));
    case 8: return Ok(img::ReduceTo1Bit(m_image, 2, 0));
    case 9: return Ok(img::ColorOperation(m_image, 0));
    default: return false;
    }
}

// Without keepAspect the picture is stretched to exactly the size given. With it the size is a box
// that only shrinks: 4000 x 3000 in 800 x 800 has the ratios 5 and 3.75, the larger one divides
// both sides, and 800 x 600 results; 640 x 480 stays as it is.
bool DIB::Resize(int width, int height, bool keepAspect)
{
    if (IsEmpty() || width < 1 || height < 1)
        return false;
    const int cw = GetWidth();
    const int ch = GetHeight();
    int tw = width;
    int th = height;
    if (keepAspect) {
        const double e = double(cw) / width;
        const double g = double(ch) / height;
        tw = cw;
        th = ch;
        if (e > 1 || g > 1) {
            const double m = std::max(e, g);
            tw = std::max(1, static_cast<int>(cw / m));
            th = std::max(1, static_cast<int>(ch / m));
        }
    }
    if (GetBitsPerPixel() < 24 && !Ok(img::Promote(m_image, 3)))
        return false;
    return Ok(img::Scale(m_image, tw, th, 2));
}

// Scales to exactly the sides given, without regard to proportion and without Resize's promotion
// to 24 bits.
bool DIB::Shrink(int width, int height)
{
    if (IsEmpty() || width < 1 || height < 1)
        return false;
    return Ok(img::Scale(m_image, width, height, 1));
}

bool DIB::Sharpen(int amount)
{
    if (IsEmpty())
        return false;
    amount = std::clamp(amount, -127, 127);
    // Whole-number division maps 1..127 to strengths 0..5: 25 gives 0, 26 gives 1, 64 gives 2, 127
    // gives 5. Softening runs to 4 in the same way, with -32 the first to give 1.
    if (amount > 0)
        return Ok(img::Sharpen(m_image, amount * 5 / 127));
    if (amount < 0)
        return Ok(img::Soften(m_image, -amount * 4 / 127));
    return true;
}

bool DIB::TurnFree(int degrees)
{
    if (IsEmpty())
        return false;
    const int d = NormaliseAngle(degrees);
    // Quarter turns take the exact path and are counted in m_rotation. Other angles go to FreeTurn
    // with white as its colour and leave m_rotation alone.
    if (d % 90 == 0) {
        m_rotation = NormaliseAngle(m_rotation + d);
        return Turn(d);
    }
    return Ok(img::FreeTurn(m_image, d, qRgb(255, 255, 255)));
}

bool DIB::Rotate(int angle)
{
    if (IsEmpty())
        return false;
    // The angle is absolute, so the difference must be taken before m_rotation is overwritten:
    // held at 90 and asked for 270, the pixels turn by 180; asked for 90 again, they stay. Callers
    // should pass multiples of 90, as Turn does nothing for others.
    const int d = NormaliseAngle(angle - m_rotation);
    m_rotation = NormaliseAngle(angle);
    return Turn(d);
}
