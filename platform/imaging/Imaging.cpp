// Handles, reading, file information, making images, saving and the packed DIB.

#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/ImageRecord.h"

#include <QByteArray>
#include <QCoreApplication>
#include <QFile>
#include <QFileInfo>
#include <QImage>
#include <QSaveFile>
#include <QThread>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <cstring>
#include <fcntl.h>
#include <map>
#include <mutex>
#include <sys/stat.h>
#include <unistd.h>

namespace platform::imaging {

using namespace detail;

namespace {

// Checked twice by ReadAll: once against the size the file system reports and again while reading,
// because a growing file or a pipe can deliver more than it announced.
constexpr std::size_t kMaxFileBytes = std::size_t(1) << 30;   // files above 1 GiB are refused
// Doubles as the library's width and height limit in EnsureLibrary, and is tested again on decoded
// images, on QImage sources and on the target size of ToImage.
constexpr int kMaxSide = 65000;                                 // pixels in either direction

// The formats this layer reads, by the library's coder name, with their format codes. Only
// these coders are ever used: content that names any other coder (text, vector drawings,
// scripts, PostScript) is refused as an unknown format.
struct Coder {
    const char* magick;
    int code;
};
// Codes may repeat, names may not. CoderByCode takes the first match, so the order matters: code
// 14 gives "GIF" because that entry stands before "GIF87", and a save in that format therefore
// uses the "GIF" coder.
constexpr Coder kCoders[] = {
    {"BMP", 2},   {"CALS", 4},  {"CUT", 7},   {"DCX", 8},   {"GIF", 14},  {"GIF87", 14},
    {"ICO", 17},  {"JPEG", 21}, {"MAC", 24},  {"PBM", 28},  {"PCD", 29},  {"PICT", 30},
    {"PCX", 31},  {"PGM", 32},  {"PNG", 33},  {"PNM", 34},  {"PPM", 35},  {"PSD", 36},
    {"SUN", 37},  {"SGI", 38},  {"TGA", 39},  {"TIFF", 40}, {"WPG", 42},  {"XBM", 43},
    {"XPM", 45},  {"XWD", 47},  {"DCM", 48},  {"FPX", 50},  {"JBIG", 57},
};

// Formats without a signature, recognised by the file's extension only.
struct Extension {
    const char* ext;
    const char* magick;
};
// The extensions must be in upper case, since Detect converts the file's suffix before comparing.
// The second column has to be a name in kCoders, or CoderByName finds nothing and the file is
// refused.
constexpr Extension kExtensions[] = {
    {"TGA", "TGA"}, {"ICO", "ICO"}, {"PCT", "PICT"}, {"PICT", "PICT"}, {"CAL", "CALS"},
    {"CALS", "CALS"}, {"MAC", "MAC"}, {"CUT", "CUT"}, {"XBM", "XBM"},
};

// The comparison is exact and case sensitive. A null result means "not one of ours", which callers
// turn into an unknown-format error or a refusal to write.
const Coder* CoderByName(const char* magick)
{
    if (!magick)
        return nullptr;
    for (const Coder& c : kCoders)
        if (std::strcmp(c.magick, magick) == 0)
            return &c;
    return nullptr;
}

const Coder* CoderByCode(int code)
{
    for (const Coder& c : kCoders)
        if (c.code == code)
            return &c;
    return nullptr;
}

// Which coder reads these bytes: the library's signature test first, then (for formats that
// have none) the name's extension. The netpbm family is told apart by its magic number.
const Coder* Detect(const unsigned char* data, std::size_t length, const QString& name)
{
    // Detect is the first step of reading and of FileInfo, so starting the library here covers the
    // calls that follow it. The length tests come before the byte tests in each condition, which
    // is what keeps short input from being read past its end.
    EnsureLibrary();
    // The common signatures first: the library's own test wants more than a header holds.
    if (length >= 2 && data[0] == 'B' && data[1] == 'M')
        return CoderByName("BMP");
    if (length >= 3 && data[0] == 0xFF && data[1] == 0xD8 && data[2] == 0xFF)
        return CoderByName("JPEG");
    if (length >= 4 && std::memcmp(data, "GIF8", 4) == 0)
        return CoderByName("GIF");
    if (length >= 8 && std::memcmp(data, "\x89PNG\r\n\x1a\n", 8) == 0)
        return CoderByName("PNG");
    if (length >= 4 && (std::memcmp(data, "II*\0", 4) == 0 || std::memcmp(data, "MM\0*", 4) == 0))
        return CoderByName("TIFF");
    if (length >= 2 && data[0] == 'P' && data[1] >= '1' && data[1] <= '7') {
        // Indexed by the digit after 'P', counted from '1'. "P5" gives index 4 and so PGM, "P7"
        // gives index 6 and PNM. The range test above keeps the index within the seven entries.
        static const char* const kPnm[] = {"PBM", "PGM", "PPM", "PBM", "PGM", "PPM", "PNM"};
        return CoderByName(kPnm[data[1] - '1']);
    }
    // DICOM: a 128-byte preamble, then "DICM" (the library's own test is not always loaded).
    if (length >= 132 && std::memcmp(data + 128, "DICM", 4) == 0)
        return CoderByName("DCM");
    const char* magick = GetImageMagick(data, std::min<std::size_t>(length, 8192));
    // A signature the library knows settles the matter, even when the name is not in kCoders: the
    // result is then null and the extension is not consulted. Renaming a file therefore cannot
    // bring a refused format in.
    if (magick)
        return CoderByName(magick);
    const QString ext = QFileInfo(name).suffix().toUpper();
    for (const Extension& e : kExtensions)
        if (ext == QLatin1String(e.ext))
            return CoderByName(e.magick);
    return nullptr;
}

// The whole rest of an open file, from its current position.
bool ReadAll(int fd, std::vector<unsigned char>& bytes, const char* module, int line)
{
    // The vector is emptied first, so a buffer that the caller reuses holds this file's bytes
    // alone. After a failure it may hold a partial read.
    bytes.clear();
    struct stat st {};
    // The early test saves reading a file that is bound to be refused, and the reserve avoids
    // repeated growth. Other kinds of descriptor, such as a pipe, have no useful size and rely on
    // the check in the loop.
    if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode)) {
        if (static_cast<unsigned long long>(st.st_size) > kMaxFileBytes) {
            PushError(module, line, kErrTooLarge, "file too large");
            return false;
        }
        bytes.reserve(static_cast<std::size_t>(st.st_size));
    }
    unsigned char chunk[65536];
    for (;;) {
        const ssize_t n = ::read(fd, chunk, sizeof chunk);
        if (n < 0) {
            // A signal that interrupts the read before data arrived is no failure, so the read is
            // simply tried again.
            if (errno == EINTR)
                continue;
            PushError(module, line, kErrRead, std::strerror(errno));
            return false;
        }
        if (n == 0)
            return true;
        // Tested before the append, so the vector does not grow beyond the limit. Exactly
        // kMaxFileBytes is still accepted.
        if (bytes.size() + static_cast<std::size_t>(n) > kMaxFileBytes) {
            PushError(module, line, kErrTooLarge, "file too large");
            return false;
        }
        bytes.insert(bytes.end(), chunk, chunk + n);
    }
}

bool ReadPath(const QString& path, std::vector<unsigned char>& bytes, const char* module, int line)
{
    const int fd = OpenRegularFile(path);
    if (fd < 0) {
        // OpenRegularFile leaves errno at 0 when the path exists but is not a regular file. That
        // is how the two messages are told apart, so nothing that may change errno can go between
        // the call and this line.
        PushError(module, line, kErrRead, errno ? std::strerror(errno) : "not a regular file");
        return false;
    }
    const bool ok = ReadAll(fd, bytes, module, line);
    ::close(fd);
    return ok;
}

void ForceCoder(ImageInfo* info, const char* magick)
{
    // Both fields are set because the library takes a "PNG:" style prefix in the file name as an
    // explicit choice of format. Together they keep it from choosing a coder by itself.
    std::snprintf(info->magick, sizeof info->magick, "%s", magick);
    std::snprintf(info->filename, sizeof info->filename, "%s:", magick);
}

// Keeps the first frame only.
void DropFollowingFrames(Image* image)
{
    Image* rest = image->next;
    if (!rest)
        return;
    // Both links are cut before the list is destroyed. DestroyImageList frees the whole list it is
    // given, and a remaining back link would lead it to the frame that is being kept.
    image->next = nullptr;
    rest->previous = nullptr;
    DestroyImageList(rest);
}

int OrientationOf(const Image* image)
{
    // The EXIF attribute wins over the image's own field. Text that is no number becomes 0 in atoi
    // and falls through to the field, as does a value outside 1 to 8. A result of 0 means that no
    // orientation is known.
    if (const ImageAttribute* a = GetImageAttribute(image, "EXIF:Orientation")) {
        const int o = std::atoi(a->value);
        if (o >= 1 && o <= 8)
            return o;
    }
    const int o = static_cast<int>(image->orientation);
    return o >= 1 && o <= 8 ? o : 0;
}

std::uint16_t Get16(const unsigned char* p, bool big)
{
    // The caller must have checked that two bytes are there. The bytes 01 12 give 0x0112 when big
    // is set and 0x1201 when it is not.
    return big ? std::uint16_t(p[0] << 8 | p[1]) : std::uint16_t(p[1] << 8 | p[0]);
}
std::uint32_t Get32(const unsigned char* p, bool big)
{
    // Each byte is widened to 32 bits before its shift, because shifting a promoted int by 24
    // could run into the sign bit. Four readable bytes are the caller's duty.
    return big ? std::uint32_t(p[0]) << 24 | std::uint32_t(p[1]) << 16 | std::uint32_t(p[2]) << 8 | p[3]
               : std::uint32_t(p[3]) << 24 | std::uint32_t(p[2]) << 16 | std::uint32_t(p[1]) << 8 | p[0];
}

// The pixels of a read image are handed on as stored, with their EXIF orientation reported
// apart; the orientation tag in the kept EXIF block becomes 1 ("as stored"), so that a file
// saved from the image after the caller turned it is not turned a second time by its readers.
void NeutraliseOrientation(Image* image)
{
    // The library's own field is cleared even when there is no EXIF block. OrientationOf has to
    // run before this function, since afterwards neither source holds the original value.
    image->orientation = UndefinedOrientation;
    std::size_t length = 0;
    const unsigned char* profile = GetImageProfile(image, "EXIF", &length);
    // Six bytes of "Exif" prefix and eight of TIFF header are the least that is worth parsing.
    if (!profile || length < 6 + 8)
        return;
    // The edit is made on a copy, because the profile belongs to the image and is handed out as
    // const. SetImageProfile puts the changed copy back.
    std::vector<unsigned char> exif(profile, profile + length);
    // The block may come with or without the "Exif" prefix. Offsets inside it count from the TIFF
    // header, so tiff and size exclude the prefix from here on.
    const std::size_t base = std::memcmp(exif.data(), "Exif\0\0", 6) == 0 ? 6 : 0;
    unsigned char* tiff = exif.data() + base;
    const std::size_t size = length - base;
    if (size < 8 || !((tiff[0] == 'I' && tiff[1] == 'I') || (tiff[0] == 'M' && tiff[1] == 'M')))
        return;
    const bool big = tiff[0] == 'M';
    const std::uint32_t ifd = Get32(tiff + 4, big);
    // The directory begins with a two-byte count, which must lie within the block. size is at
    // least 8 here, so the subtraction cannot wrap.
    if (ifd > size - 2)
        return;
    const unsigned count = Get16(tiff + ifd, big);
    for (unsigned i = 0; i < count; ++i) {
        // A directory entry takes 12 bytes: tag, type, count and value. Entry 2 of a directory at
        // offset 8 starts at 8 + 2 + 24 = 34. A count larger than the block can hold ends the
        // search at the bounds check below.
        const std::size_t entry = ifd + 2 + std::size_t(i) * 12;
        if (entry + 12 > size)
            return;
        // Tag 0x0112 is the orientation and type 3 a 16-bit number. An entry with another type is
        // left alone, since its value would be laid out differently.
        if (Get16(tiff + entry, big) != 0x0112 || Get16(tiff + entry + 2, big) != 3)
            continue;
        // A 16-bit value sits in the first two bytes of the four-byte value field in either byte
        // order, so 1 is written as 00 01 for big-endian data and 01 00 for little-endian.
        unsigned char* value = tiff + entry + 8;
        value[0] = big ? 0 : 1;
        value[1] = big ? 1 : 0;
        SetImageProfile(image, "EXIF", exif.data(), exif.size());
        return;
    }
}

// Guards g_images and g_nextHandle, not the contents of the records. Find and Register take it
// themselves, and since it is not recursive they must not be called while it is held.
std::mutex g_tableLock;
std::map<Handle, std::unique_ptr<ImageRecord>> g_images;   // every live image by handle
Handle g_nextHandle = 1;                                    // handles are never reused
// A thread that sets a wanted size does not affect images decoded on other threads. Zero in either
// value switches the feature off.
thread_local int g_wantedWidth = 0;                         // SetWantedLoadSize, per thread
thread_local int g_wantedHeight = 0;
std::atomic<int> g_jpegQuality{100};                        // kCtrlJpegQuality

// Photo CD pages by the resolution they stand for.
const char* PhotoCdSize(int page)
{
    // The numbering does not follow the size: 1 is the base picture, 2 and 3 are smaller, 4 to 6
    // larger. ReadBytes relies on this when it treats pages from 4 upwards as optional. Numbers
    // not listed get the base size.
    switch (page) {
    case 2: return "384x256";
    case 3: return "192x128";
    case 4: return "1536x1024";
    case 5: return "3072x2048";
    case 6: return "6144x4096";
    default: return "768x512";
    }
}

// ---- progress ---------------------------------------------------------------------------------
ProgressHandler g_progress;                                 // SetProgressHandler
// This and g_progress have no lock. Monitor reads them only after it has found itself on the main
// thread, so SetProgressHandler belongs on that thread too.
int g_progressIntervalMs = kProgressIntervalMs;
// The state of the running operations is each thread's own; only the application's main thread
// calls the handler (it may pump events), other threads decode without reports.
thread_local std::chrono::steady_clock::time_point g_progressSince;  // when the running interval began
// A counter rather than a flag, because an operation may start inside another one on the same
// thread. Monitor stays silent while it is 0.
thread_local int g_operations = 0;                          // ProgressScopes alive
thread_local bool g_inHandler = false;                      // the handler runs
thread_local bool g_cancelled = false;                      // the handler stopped the operation

// Without an application object there are no other threads: the caller's is the main one.
bool OnMainThread()
{
    const QCoreApplication* app = QCoreApplication::instance();
    return !app || QThread::currentThread() == app->thread();
}

// The library's progress reports. Only the operations in a ProgressScope report, and never
// from within the handler. A coder may go on after a stop (some do, some return what they read
// so far): the operation is failed afterwards all the same.
MagickPassFail Monitor(const char*, const magick_int64_t, const magick_uint64_t, ExceptionInfo*)
{
    // The order of the tests matters: g_progress is looked at last, so threads other than the main
    // one leave through OnMainThread without touching it.
    if (g_operations == 0 || g_inHandler || !OnMainThread() || !g_progress)
        return MagickPass;
    // Once stopped, later reports keep answering with a failure and do not ask the handler again.
    // The flag is cleared when the next outermost ProgressScope begins.
    if (g_cancelled)
        return MagickFail;
    const auto now = std::chrono::steady_clock::now();
    // Reports come far more often than a user interface needs them. With an interval of 100 ms, a
    // report 40 ms after the last call passes straight through.
    if (now - g_progressSince < std::chrono::milliseconds(g_progressIntervalMs))
        return MagickPass;
    // The handler may pump events, and those may start another library operation on this thread.
    // While the flag is set, reports from such an operation return at the top instead of entering
    // the handler again.
    g_inHandler = true;
    const bool stop = g_progress();
    g_inHandler = false;
    // The clock is read afresh, so the time spent in the handler does not count towards the next
    // interval. A slow handler would otherwise be called again at once.
    g_progressSince = std::chrono::steady_clock::now();
    g_cancelled = stop;
    return stop ? MagickFail : MagickPass;
}

// Whether a JPEG carries Adobe's APP14 segment: its segments are walked up to the image data.
bool HasAdobeMarker(const unsigned char* data, std::size_t length)
{
    // Skips the two-byte start marker. The walk is bounded by 256 steps as well as by the length,
    // and a step needs four readable bytes: the marker and the size field.
    std::size_t at = 2;
    for (int n = 0; n < 256 && at + 4 <= length; ++n) {
        if (data[at] != 0xFF)
            return false;
        const unsigned char marker = data[at + 1];
        if (marker == 0xFF) {   // fill byte
            ++at;
            continue;
        }
        // Image data or the end of the file begins here. Application segments stand before it, so
        // the answer is no.
        if (marker == 0xDA || marker == 0xD9)
            return false;
        // These markers stand alone, without a size field. Reading one would take the next
        // marker's bytes as a length and lose the track.
        if (marker == 0x01 || (marker >= 0xD0 && marker <= 0xD7)) {
            at += 2;
            continue;
        }
        // The size is big-endian and counts its own two bytes but not the marker. A value below 2
        // is therefore malformed, and a segment of size 16 is left by moving 18 bytes on.
        const std::size_t size = std::size_t(data[at + 2]) << 8 | data[at + 3];
        if (size < 2)
            return false;
        // Seven is the size field plus the five letters of "Adobe". The letters occupy at + 4 to
        // at + 8, hence the test of at + 9 against the length.
        if (marker == 0xEE && size >= 7 && at + 9 <= length && std::memcmp(data + at + 4, "Adobe", 5) == 0)
            return true;
        at += 2 + size;
    }
    return false;
}

// Pixels are kept as RGB. The library reads a CMYK JPEG as Adobe's programs write it, with
// inverted ink values; a CMYK JPEG without Adobe's segment holds plain ink values, which are
// inverted back before the conversion.
bool ToRgb(Image* image, bool plainInk, const char* module, int line)
{
    // The inversion has to come before the conversion, which reads the channels as ink. It is done
    // row by row: GetImagePixels gives a row to change, and SyncImagePixels stores it before the
    // next is fetched.
    if (image->colorspace == CMYKColorspace && plainInk) {
        for (long y = 0; y < long(image->rows); ++y) {
            PixelPacket* p = GetImagePixels(image, 0, y, image->columns, 1);
            if (!p) {
                PushError(module, line, kErrCorrupt, "CMYK pixels");
                return false;
            }
            for (unsigned long x = 0; x < image->columns; ++x, ++p) {
                p->red = MaxRGB - p->red;
                p->green = MaxRGB - p->green;
                p->blue = MaxRGB - p->blue;
                // In a CMYK image the library keeps the black ink in the opacity channel, so this
                // is the fourth ink and not transparency.
                p->opacity = MaxRGB - p->opacity;
            }
            if (!SyncImagePixels(image)) {
                PushError(module, line, kErrCorrupt, "CMYK pixels");
                return false;
            }
        }
    }
    if (IsRGBColorspace(image->colorspace))
        return true;
    if (!TransformColorspace(image, RGBColorspace)) {
        PushError(module, line, kErrOperation, "colour space conversion");
        return false;
    }
    return true;
}

// Whether a Photo CD read of one of the larger pictures (`size` "WxH") gave that picture: it
// did when the image has that size; without an image, only when the file's base picture
// cannot be read either (the file is damaged, not short of the picture).
bool PhotoCdHasSize(const Image* image, const std::string& size, const unsigned char* data,
                    std::size_t length)
{
    unsigned long w = 0, h = 0;
    // "1536x1024" gives w = 1536 and h = 1024. A text that does not have this form sets no
    // requirement, so the read is taken as it is.
    if (std::sscanf(size.c_str(), "%lux%lu", &w, &h) != 2)
        return true;
    if (image)
        return image->columns >= w && image->rows >= h;
    ImageInfoPtr info;
    ForceCoder(info.info, "PCD");
    info->size = AcquireString(PhotoCdSize(1));
    Exception ex;
    Image* base = BlobToImage(info.info, data, length, &ex);
    // With a damaged file the caller then goes on to its null test and reports corrupt data.
    // Returning false, as below, makes it report a missing picture instead.
    if (!base)
        return true;
    DestroyImageList(base);
    return false;
}

// Reads one image of a whole file's bytes with the coder the content names.
int ReadBytes(const unsigned char* data, std::size_t length, int page, const QString& name,
              Handle& out, const char* module, int line)
{
    // The handle is cleared first, so it stays kNoImage on each of the error returns below. It is
    // set only once the finished image is in the table.
    out = kNoImage;
    const Coder* coder = length ? Detect(data, length, name) : nullptr;
    if (!coder) {
        PushError(module, line, kErrUnknownFormat, "format not recognised");
        return kErrUnknownFormat;
    }
    ImageInfoPtr info;
    ForceCoder(info.info, coder->magick);
    std::string size;
    if (coder->code == kFormatPhotoCd)
        size = PhotoCdSize(page);
    else {
        // Pages count from 1 and the library's frames from 0: page 3 becomes subimage 2, and a
        // subrange of 1 limits the read to that frame.
        info->subimage = page > 1 ? static_cast<unsigned long>(page - 1) : 0;
        info->subrange = 1;
        // For a JPEG the wanted size is a hint that lets the decoder work at a reduced scale,
        // which saves time and memory for small previews. The result need not have exactly that
        // size.
        if (coder->code == kFormatJpeg && g_wantedWidth > 0 && g_wantedHeight > 0)
            size = std::to_string(g_wantedWidth) + "x" + std::to_string(g_wantedHeight);
    }
    if (!size.empty())
        info->size = AcquireString(size.c_str());
    Exception ex;
    Image* image = nullptr;
    {
        // The scope covers the decoding alone. Cancelled is asked before the image is looked at,
        // because a coder may hand back a partly filled picture after a stop, and that must be
        // thrown away.
        ProgressScope read;
        image = BlobToImage(info.info, data, length, &ex);
        if (read.Cancelled()) {
            if (image)
                DestroyImageList(image);
            PushError(module, line, kErrCancelled, "stopped");
            return kErrCancelled;
        }
    }
    // This stands before the null test on purpose. A Photo CD file without the larger picture may
    // yield no image at all, and would otherwise be reported as corrupt.
    if (coder->code == kFormatPhotoCd && page >= 4 && !PhotoCdHasSize(image, size, data, length)) {
        // The larger pictures of a Photo CD image are optional: a file without them reads
        // short, or gives a smaller one. Neither stands in for the resolution asked for.
        if (image)
            DestroyImageList(image);
        PushError(module, line, kErrNoPage, ("no " + size + " Photo CD picture").c_str());
        return kErrNoPage;
    }
    if (!image) {
        ex.Push(module, line, page > 1 ? kErrNoPage : kErrCorrupt);
        return kErrCorrupt;
    }
    DropFollowingFrames(image);
    // From here on the image has to be destroyed by hand on each early return, until the record
    // takes it over. The search for Adobe's segment is made for JPEG data only.
    if (!ToRgb(image, coder->code == kFormatJpeg && !HasAdobeMarker(data, length), module, line)) {
        DestroyImage(image);
        return kErrOperation;
    }
    if (image->columns == 0 || image->rows == 0 || image->columns > unsigned(kMaxSide) ||
        image->rows > unsigned(kMaxSide)) {
        DestroyImage(image);
        PushError(module, line, kErrTooLarge, "image size out of range");
        return kErrTooLarge;
    }
    // Read first, neutralised second: the next call wipes the value that is kept here for the
    // record.
    const int orientation = OrientationOf(image);
    NeutraliseOrientation(image);
    // Images of this layer are opaque. With matte off, the opacity values are ignored and the
    // stored colours are used as they are.
    image->matte = MagickFalse;
    // Enlarges only when both sides are smaller than wanted, keeping the proportions by taking the
    // smaller ratio. An image of 200x100 with 800x600 wanted gives ratios 4 and 6, so it becomes
    // 800x400. The lower bound of 1 keeps a very narrow side from rounding down to nothing.
    if (g_wantedWidth > 0 && g_wantedHeight > 0 && image->columns < unsigned(g_wantedWidth) &&
        image->rows < unsigned(g_wantedHeight)) {
        const double r = std::min(double(g_wantedWidth) / image->columns,
                                  double(g_wantedHeight) / image->rows);
        const auto w = std::max<unsigned long>(1, static_cast<unsigned long>(image->columns * r));
        const auto h = std::max<unsigned long>(1, static_cast<unsigned long>(image->rows * r));
        Exception rex;
        Image* larger = ResizeImage(image, w, h, LanczosFilter, 1.0, &rex);
        // The small image is released whether or not the resize worked, since nothing below refers
        // to it.
        DestroyImage(image);
        if (!larger) {
            rex.Push(module, line, kErrNoMemory);
            return kErrNoMemory;
        }
        image = larger;
    }
    auto record = std::make_unique<ImageRecord>();
    record->image = image;
    // The depth is taken from the final image, because resizing blends colours and can turn a
    // palette image into a true colour one.
    record->bits = BitsOf(image);
    record->exifOrientation = orientation;
    out = Register(std::move(record));
    return 0;
}

// A BMP file of the image: file header, then the packed DIB.
void BmpBytes(ImageRecord& record, Handle image, QByteArray& out)
{
    // The caller must have had a successful Header call for this handle, as Encode does. The
    // packed DIB is then already there, and both calls here just return it.
    const BitmapInfoHeader* header = Header(image);
    const std::size_t dibSize = PackedDibSize(image);
    // Images of up to 8 bits carry a full palette of four bytes per entry. With 8 bits and a
    // biSize of 40 the pixels start at 14 + 40 + 1024 = 1078, with 24 bits at 54.
    const std::uint32_t paletteBytes = header->biBitCount <= 8 ? (1u << header->biBitCount) * 4 : 0;
    const std::uint32_t offset = 14 + header->biSize + paletteBytes;
    const std::uint32_t total = 14 + std::uint32_t(dibSize);
    // The remaining bytes are zero, which leaves the reserved fields empty. The two numbers are
    // copied with memcpy because offsets 2 and 10 in a byte array need not be aligned for 32-bit
    // access.
    unsigned char fileHeader[14] = {'B', 'M'};
    std::memcpy(fileHeader + 2, &total, 4);
    std::memcpy(fileHeader + 10, &offset, 4);
    out.resize(qsizetype(total));
    std::memcpy(out.data(), fileHeader, 14);
    std::memcpy(out.data() + 14, header, dibSize);
    (void)record;
}

// The coder and compression of a save format.
bool SaveCoder(int format, const char*& magick, CompressionType& compression)
{
    compression = UndefinedCompression;
    switch (format) {
    case kFormatBmpRle: magick = "BMP3"; compression = RLECompression; return true;
    case kFormatTiff: magick = "TIFF"; compression = NoCompression; return true;
    case kFormatTiffLzw: magick = "TIFF"; compression = LZWCompression; return true;
    case kFormatTiffJpeg: magick = "TIFF"; compression = JPEGCompression; return true;
    case kFormatTiffPackBits: magick = "TIFF"; compression = RLECompression; return true;
    case kFormatTiffHuffman: magick = "TIFF"; compression = FaxCompression; return true;
    default: break;
    }
    // Formats without a compression of their own come from the table of readable coders. Being
    // readable is not enough, though: the library must also have an encoder for the format, which
    // the last line asks.
    const Coder* coder = CoderByCode(format);
    if (!coder)
        return false;
    magick = coder->magick;
    Exception ex;
    const MagickInfo* mi = GetMagickInfo(magick, &ex);
    return mi && mi->encoder;
}

int Encode(Handle handle, int format, QByteArray& out, const char* module, int line)
{
    ImageRecord* record = Find(handle, module, line);
    if (!record)
        return kErrInvalidImage;
    // BMP is written from the packed DIB and not by the library, so the file has the same depth,
    // palette and rows that Header gives to callers.
    if (format == kFormatBmp) {
        if (!Header(handle)) {
            PushError(module, line, kErrNoMemory);
            return kErrNoMemory;
        }
        BmpBytes(*record, handle, out);
        return 0;
    }
    const char* magick = nullptr;
    CompressionType compression = UndefinedCompression;
    if (!SaveCoder(format, magick, compression)) {
        PushError(module, line, kErrCannotWrite, "format cannot be written");
        return kErrCannotWrite;
    }
    ImageInfoPtr info;
    ForceCoder(info.info, magick);
    // The quality is handed over whatever the format is. It is read once per call, so a change
    // made meanwhile on another thread applies to the next save.
    info->quality = static_cast<unsigned long>(g_jpegQuality);
    info->compression = compression;
    Image* image = record->image;
    // Encoders look at the image's own fields as well as at the info, so both must name the same
    // coder and compression. This writes to the shared image, although not to its pixels: one
    // handle must not be encoded on two threads at once.
    std::snprintf(image->magick, sizeof image->magick, "%s", magick);
    std::snprintf(image->filename, sizeof image->filename, "%s:", magick);
    image->compression = compression;
    Exception ex;
    std::size_t length = 0;
    void* blob = ImageToBlob(info.info, image, &length, &ex);
    if (!blob || length == 0) {
        // An empty result counts as a failure, but its memory still has to be released. The
        // library allocated it, so MagickFree is the matching call.
        if (blob)
            MagickFree(blob);
        ex.Push(module, line, kErrWrite);
        return kErrWrite;
    }
    out = QByteArray(static_cast<const char*>(blob), qsizetype(length));
    MagickFree(blob);
    return 0;
}

}  // namespace

// ---- shared helpers ---------------------------------------------------------------------------

namespace detail {

// The record owns its image. Code that drops a record, such as a failing CreateFromImage, needs no
// DestroyImage of its own.
ImageRecord::~ImageRecord()
{
    if (image)
        DestroyImage(image);
}

void ImageRecord::Replace(Image* next, int nextBits)
{
    // Passing the image the record already holds is allowed and changes just the depth. Another
    // image is taken over, and the old one is destroyed, so pointers to it must not be used
    // afterwards.
    if (image && image != next)
        DestroyImage(image);
    image = next;
    bits = nextBits;
    Changed();
}

ImageRecord* Find(Handle handle, const char* module, int line)
{
    // The lock covers the lookup and not the use of the result. The pointer belongs to the table
    // and stays good until Delete is called for the handle, so a caller must not delete an image
    // that another thread is working on.
    std::lock_guard lock(g_tableLock);
    const auto it = g_images.find(handle);
    if (it == g_images.end()) {
        PushError(module, line, kErrInvalidImage, "no image");
        return nullptr;
    }
    return it->second.get();
}

Handle Register(std::unique_ptr<ImageRecord> record)
{
    // The table becomes the owner here. A number is used up with each image, so a stale handle is
    // answered with "no image" and does not reach a newer one.
    std::lock_guard lock(g_tableLock);
    const Handle handle = g_nextHandle++;
    g_images.emplace(handle, std::move(record));
    return handle;
}

ProgressScope::ProgressScope()
{
    // Only the outermost scope resets the state. If an inner one did so too, a stop requested
    // during the outer operation would be forgotten.
    if (g_operations++ == 0) {
        g_cancelled = false;
        g_progressSince = std::chrono::steady_clock::now();
    }
}

ProgressScope::~ProgressScope()
{
    // Scopes are strictly nested on their own thread, so counting down is enough. The cancelled
    // flag is left as it is for the enclosing operation to see.
    --g_operations;
}

bool ProgressScope::Cancelled() const
{
    return g_cancelled;
}

namespace {
void QuietHandler(const ExceptionType, const char*, const char*) {}
}  // namespace

void EnsureLibrary()
{
    static std::once_flag once;
    // Threads that arrive during the first call wait until the setup is finished, so none of them
    // decodes without the limits below.
    std::call_once(once, [] {
        ExceptionInfo ex;
        GetExceptionInfo(&ex);
        // Without this option the library would install signal handlers of its own, which would
        // interfere with those of the program.
        InitializeMagickEx(nullptr, MAGICK_OPT_NO_SIGNAL_HANDER, &ex);
        DestroyExceptionInfo(&ex);
        // Failures reach callers through the error stack, not the terminal.
        SetWarningHandler(QuietHandler);
        SetErrorHandler(QuietHandler);
        // One thread per image: the program decodes several images at once on threads of its
        // own, each image on one of them.
        SetMagickResourceLimit(ThreadsResource, 1);
        // The library enforces the same side length as this layer, so an oversized picture is
        // normally refused by the coder before ReadBytes gets to its own test.
        SetMagickResourceLimit(WidthResource, kMaxSide);
        SetMagickResourceLimit(HeightResource, kMaxSide);
        // The budgets: a larger image is refused before decoding, and pixels beyond the memory
        // budget fail at once rather than go to a disk cache.
        SetMagickResourceLimit(PixelsResource, kMaxPixels);
        SetMagickResourceLimit(MemoryResource, kMaxMemoryBytes);
        SetMagickResourceLimit(MapResource, kMaxMemoryBytes);
        SetMagickResourceLimit(DiskResource, 0);
        SetMonitorHandler(Monitor);
    });
    // The size of the library's own thread teams is each calling thread's setting: every
    // thread that decodes asks for one, or its images would each take every core.
    static thread_local const bool oneThread = [] { return SetMagickResourceLimit(ThreadsResource, 1) != MagickFail; }();
    (void)oneThread;
}

void Exception::Push(const char* module, int line, int fallback) const
{
    // The caller's fallback stands unless the library's report says something more exact. The
    // severity decides, except that a text about resources overrides it.
    int code = fallback;
    const std::string reason = m_info.reason ? m_info.reason : "";
    // Coders report a budget they hit under their own severity, in the library's words.
    const bool limit = reason.find("resource limit") != std::string::npos ||
                       reason.find("resources exhausted") != std::string::npos;
    switch (limit ? ResourceLimitError : m_info.severity) {
    case ResourceLimitError:
    case ResourceLimitWarning:
        // The first letter is left out so that "Memory" and "memory" both match. A limit whose
        // text mentions memory becomes kErrNoMemory, another one, for instance on width or pixels,
        // becomes kErrTooLarge.
        code = reason.find("emory") != std::string::npos ? kErrNoMemory : kErrTooLarge;
        break;
    case MissingDelegateError:
    case MissingDelegateWarning:
        code = kErrUnknownFormat;
        break;
    default:
        break;
    }
    std::string detail = reason;
    if (m_info.description && *m_info.description)
        detail += std::string(" (") + m_info.description + ")";
    PushError(module, line, code, detail);
}

int BitsOf(const Image* image)
{
    // The depth is the smallest of 1, 4 and 8 bits that holds the palette: 2 colours need 1 bit, 3
    // need 4, 17 need 8. Images without a palette of 1 to 256 entries count as 24 bits.
    if (image->storage_class == PseudoClass && image->colors >= 1 && image->colors <= 256)
        return image->colors <= 2 ? 1 : image->colors <= 16 ? 4 : 8;
    return 24;
}

bool NormaliseClass(ImageRecord& record, const char* module, int line)
{
    // Brings the pixel storage in line with record.bits, which the caller sets beforehand. Header
    // depends on this, since it reads palette indexes for depths up to 8 and colours for 24.
    Image* image = record.image;
    if (record.bits >= 24) {
        if (image->storage_class != DirectClass && !SetImageType(image, TrueColorType)) {
            PushError(module, line, kErrOperation, "true colour conversion");
            return false;
        }
        record.Changed();
        return true;
    }
    // The number of palette entries the depth allows, for example 16 for 4 bits. An image that
    // already has a palette within this limit is left untouched, which keeps its colours and their
    // order.
    const unsigned limit = 1u << record.bits;
    if (image->storage_class == PseudoClass && image->colors >= 1 && image->colors <= limit)
        return true;
    QuantizeInfo q;
    GetQuantizeInfo(&q);
    q.number_colors = limit;
    // Without dithering a pixel gets the nearest palette colour, so flat areas stay flat and do
    // not turn into a pattern.
    q.dither = MagickFalse;
    if (!QuantizeImage(&q, image)) {
        PushError(module, line, kErrOperation, "colour reduction");
        return false;
    }
    record.Changed();
    return true;
}

}  // namespace detail

// ---- handles ----------------------------------------------------------------------------------

bool IsValid(Handle image)
{
    std::lock_guard lock(g_tableLock);
    return g_images.count(image) != 0;
}

void Delete(Handle image)
{
    // Declared before the lock, and so destroyed after it: the image's memory is freed when the
    // table is already unlocked, and other threads need not wait for it. An unknown handle is
    // ignored.
    std::unique_ptr<ImageRecord> doomed;
    std::lock_guard lock(g_tableLock);
    const auto it = g_images.find(image);
    if (it == g_images.end())
        return;
    doomed = std::move(it->second);
    g_images.erase(it);
}

// ---- reading ----------------------------------------------------------------------------------

int OpenRegularFile(const QString& path)
{
    const QByteArray name = QFile::encodeName(path);
    struct stat st {};
    // errno tells the caller why -1 came back: 0 means that the path is not a regular file,
    // another value is the system's error. A failing stat is not handled here, because the open
    // that follows then reports the reason.
    errno = 0;
    // A device is not even opened; the check after the open covers a file swapped meanwhile.
    if (::stat(name.constData(), &st) == 0 && !S_ISREG(st.st_mode)) {
        errno = 0;
        return -1;
    }
    // O_NONBLOCK keeps the open from waiting if the path has become a pipe without a writer, and
    // O_NOCTTY keeps a terminal from becoming the controlling one.
    const int fd = ::open(name.constData(), O_RDONLY | O_CLOEXEC | O_NONBLOCK | O_NOCTTY);
    if (fd < 0)
        return -1;
    const bool described = ::fstat(fd, &st) == 0;
    if (!described || !S_ISREG(st.st_mode)) {
        // The value is saved because close may change errno, and callers rely on it.
        const int err = described ? 0 : errno;
        ::close(fd);
        errno = err;
        return -1;
    }
    // Reads of the file itself may wait as usual.
    const int flags = ::fcntl(fd, F_GETFL);
    if (flags != -1)
        ::fcntl(fd, F_SETFL, flags & ~O_NONBLOCK);
    errno = 0;
    // The descriptor now belongs to the caller, who has to close it.
    return fd;
}

int FileInfo(const QString& path, FileInformation& info, std::vector<unsigned char>* keep)
{
    info = FileInformation{};
    std::vector<unsigned char> own;
    // With keep, the file's bytes stay in the caller's buffer and can be passed to ReadMemory
    // without reading the file a second time. Otherwise they are gone when the function returns.
    std::vector<unsigned char>& bytes = keep ? *keep : own;
    if (!ReadPath(path, bytes, KES_IMG_HERE))
        return kErrRead;
    const Coder* coder = bytes.empty() ? nullptr : Detect(bytes.data(), bytes.size(), path);
    if (!coder) {
        PushError(KES_IMG_HERE, kErrUnknownFormat, "format not recognised");
        return kErrUnknownFormat;
    }
    ImageInfoPtr ii;
    ForceCoder(ii.info, coder->magick);
    Exception ex;
    // A ping reads the facts about the picture without delivering its pixels, so the result serves
    // for information only and is not registered as an image.
    Image* ping = PingBlob(ii.info, bytes.data(), bytes.size(), &ex);
    if (!ping) {
        ex.Push(KES_IMG_HERE, kErrCorrupt);
        return kErrCorrupt;
    }
    DropFollowingFrames(ping);
    info.format = coder->code;
    // The compressions are gathered into five groups: 0 for none or run lengths, 1 for LZW and
    // Zip, 2 for JPEG, 3 for fax and 4 for the rest.
    switch (ping->compression) {
    case UndefinedCompression:
    case NoCompression:
    case RLECompression: info.compression = 0; break;
    case LZWCompression:
    case ZipCompression: info.compression = 1; break;
    case JPEGCompression:
    case LosslessJPEGCompression: info.compression = 2; break;
    case FaxCompression:
    case Group4Compression: info.compression = 3; break;
    default: info.compression = 4; break;
    }
    // A palette image reports the depth BitsOf gives it. Grey without a palette counts as 8 bits,
    // everything else as 24.
    int bits = 24;
    if (ping->storage_class == PseudoClass && ping->colors >= 1 && ping->colors <= 256)
        bits = BitsOf(ping);
    else if (ping->colorspace == GRAYColorspace)
        bits = 8;
    // The header fields are signed 32-bit numbers, so larger sides are cut to the greatest value
    // instead of wrapping to a negative one.
    info.header.biWidth = static_cast<std::int32_t>(std::min<unsigned long>(ping->columns, INT32_MAX));
    info.header.biHeight = static_cast<std::int32_t>(std::min<unsigned long>(ping->rows, INT32_MAX));
    info.header.biBitCount = static_cast<std::uint16_t>(bits);
    info.header.biCompression = coder->code == kFormatBmp && ping->compression == RLECompression ? 1 : 0;
    info.exifOrientation = OrientationOf(ping);
    DestroyImage(ping);
    return 0;
}

int ReadFile(int fd, int page, Handle& out, const QString& name)
{
    out = kNoImage;
    // Reading starts at the descriptor's current position, and the descriptor is left open for the
    // caller to close. The name serves only to recognise formats without a signature.
    if (fd < 0 || page < 1) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad file or page");
        return kErrInvalidImage;
    }
    std::vector<unsigned char> bytes;
    if (!ReadAll(fd, bytes, KES_IMG_HERE))
        return kErrRead;
    return ReadBytes(bytes.data(), bytes.size(), page, name, out, KES_IMG_HERE);
}

int ReadMemory(const void* data, std::size_t length, Handle& out, int page, const QString& name)
{
    out = kNoImage;
    // A null pointer is accepted together with a length of 0. ReadBytes then reports the empty
    // input as an unknown format without looking at the pointer.
    if ((!data && length) || page < 1) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "no data");
        return kErrInvalidImage;
    }
    return ReadBytes(static_cast<const unsigned char*>(data), length, page, name, out, KES_IMG_HERE);
}

void SetProgressHandler(ProgressHandler handler, int intervalMs)
{
    // Must not be called from within the handler, as it would replace the function that is
    // running. An interval of 0, or a negative one, lets each report on the main thread reach the
    // handler.
    g_progress = std::move(handler);
    g_progressIntervalMs = std::max(0, intervalMs);
}

void SetWantedLoadSize(int width, int height)
{
    // Negative values become 0 and so switch the wanted size off. The setting stays in force on
    // this thread until it is changed, so a caller has to reset it after its load.
    g_wantedWidth = std::max(0, width);
    g_wantedHeight = std::max(0, height);
}

// ---- making images ----------------------------------------------------------------------------

int CreateFromImage(const QImage& source, Handle& out)
{
    out = kNoImage;
    if (source.isNull() || source.width() > kMaxSide || source.height() > kMaxSide) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "no picture");
        return kErrInvalidImage;
    }
    EnsureLibrary();
    // The depth is taken from the source's format before the conversion below loses it. An indexed
    // image with 16 colours becomes 4 bits, one with 17 becomes 8.
    int bits = 24;
    if (source.format() == QImage::Format_Mono || source.format() == QImage::Format_MonoLSB)
        bits = 1;
    else if (source.format() == QImage::Format_Indexed8)
        bits = source.colorCount() <= 16 ? 4 : 8;
    // A 32-bit format has no padding at the end of its rows. ConstituteImage expects the pixels
    // packed that tightly, and would shear a picture whose rows were padded.
    const QImage rgb = source.convertToFormat(QImage::Format_RGB32);
    Exception ex;
    Image* image = ConstituteImage(static_cast<unsigned long>(rgb.width()),
                                   static_cast<unsigned long>(rgb.height()), "BGRA", CharPixel,
                                   rgb.constBits(), &ex);
    if (!image) {
        ex.Push(KES_IMG_HERE, kErrNoMemory);
        return kErrNoMemory;
    }
    // The fourth byte of an RGB32 pixel carries no transparency, although the "BGRA" map passes it
    // on as such.
    image->matte = MagickFalse;
    auto record = std::make_unique<ImageRecord>();
    record->image = image;
    record->bits = bits;
    // The pixels arrived as true colour, so a source with a palette is reduced again to what its
    // depth allows. On failure the record goes out of scope and frees the image.
    if (!NormaliseClass(*record, KES_IMG_HERE))
        return kErrOperation;
    out = Register(std::move(record));
    return 0;
}

int CreateFromPackedDib(const void* dib, std::size_t length, Handle& out)
{
    out = kNoImage;
    BitmapInfoHeader h;
    if (!dib || length < sizeof h) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "no DIB");
        return kErrInvalidImage;
    }
    // Copied out, because the caller's memory need not be aligned for the structure.
    std::memcpy(&h, dib, sizeof h);
    // Later header versions are longer than 40 bytes and are accepted, provided that they fit into
    // the given data.
    if (h.biSize < 40 || h.biSize > length) {
        PushError(KES_IMG_HERE, kErrCorrupt, "bad DIB header");
        return kErrCorrupt;
    }
    // A count of 0 stands for the full palette of the depth, so 4 bits mean 16 entries. For deeper
    // pixels 0 really means no palette.
    std::uint32_t colors = h.biClrUsed;
    if (colors == 0 && h.biBitCount <= 8)
        colors = 1u << h.biBitCount;
    // The masks follow the header only when it has the basic length of 40 bytes. Longer headers
    // contain them, and they are then already counted in biSize.
    std::uint32_t extra = h.biSize == 40 && h.biCompression == 3 ? 12 : 0;   // bit-field masks
    // Where the pixels start in the file built below. A 40-byte header with 8 bits and the full
    // palette gives 14 + 40 + 0 + 1024 = 1078. The sum is made in 64 bits, so no header value can
    // make it wrap.
    const unsigned long long offset = 14ull + h.biSize + extra + 4ull * std::min<std::uint32_t>(colors, 256);
    if (offset > length + 14ull) {
        PushError(KES_IMG_HERE, kErrCorrupt, "bad DIB palette");
        return kErrCorrupt;
    }
    // The library reads BMP files, not bare DIBs. Putting the 14-byte file header in front lets
    // the data take the same path as a file, and "BM" is what Detect recognises it by.
    std::vector<unsigned char> file(14 + length);
    file[0] = 'B';
    file[1] = 'M';
    const std::uint32_t total = std::uint32_t(file.size());
    const std::uint32_t off32 = std::uint32_t(offset);
    std::memcpy(file.data() + 2, &total, 4);
    std::memcpy(file.data() + 10, &off32, 4);
    std::memcpy(file.data() + 14, dib, length);
    const int rc = ReadBytes(file.data(), file.size(), 1, {}, out, KES_IMG_HERE);
    if (rc)
        return rc;
    ImageRecord* record = Find(out, KES_IMG_HERE);
    // Keeps the depth the DIB declared: an 8-bit DIB with just two colours is read as 1 bit and is
    // raised to 8 here. The maximum never lowers the depth that was read.
    if (h.biBitCount == 1 || h.biBitCount == 4 || h.biBitCount == 8)
        record->bits = std::max<int>(record->bits, h.biBitCount);
    if (!NormaliseClass(*record, KES_IMG_HERE)) {
        // The image is already in the table at this point, so it has to be removed again or it
        // would stay there without a handle known to the caller.
        Delete(out);
        out = kNoImage;
        return kErrOperation;
    }
    return 0;
}

int ToImage(Handle handle, int width, int height, QImage& out)
{
    out = QImage();
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    if (width < 1 || height < 1 || width > kMaxSide || height > kMaxSide) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad size");
        return kErrInvalidImage;
    }
    Image* source = record->image;
    Image* scaled = nullptr;
    Exception ex;
    // The image is fitted to exactly the size asked for, and keeping the proportions is up to the
    // caller. At equal size the stored image is used directly, without a copy.
    if (unsigned(width) != source->columns || unsigned(height) != source->rows) {
        // Plain scaling is used when neither side grows. Going from 200x100 to 100x150 makes the
        // height grow, so that case takes the filtered resize.
        scaled = unsigned(width) <= source->columns && unsigned(height) <= source->rows
                     ? ScaleImage(source, unsigned(width), unsigned(height), &ex)
                     : ResizeImage(source, unsigned(width), unsigned(height), TriangleFilter, 1.0, &ex);
        if (!scaled) {
            ex.Push(KES_IMG_HERE, kErrNoMemory);
            return kErrNoMemory;
        }
    }
    // The "BGRA" bytes are written straight into the QImage. This works because rows of 32-bit
    // pixels have no padding. A QImage that could not be allocated is null, which the next test
    // catches before its bits are used.
    QImage image(width, height, QImage::Format_RGB32);
    if (image.isNull() ||
        !DispatchImage(scaled ? scaled : source, 0, 0, unsigned(width), unsigned(height), "BGRA",
                       CharPixel, image.bits(), &ex)) {
        if (scaled)
            DestroyImage(scaled);
        ex.Push(KES_IMG_HERE, kErrNoMemory);
        return kErrNoMemory;
    }
    if (scaled)
        DestroyImage(scaled);
    out = image;
    return 0;
}

// ---- saving -----------------------------------------------------------------------------------

int SaveFile(Handle image, const QString& path, int format)
{
    QByteArray bytes;
    // Encoding comes first, so an image that cannot be encoded fails before the file system is
    // touched.
    if (const int rc = Encode(image, format, bytes, KES_IMG_HERE))
        return rc;
    // The file is written beside its final name and renamed over it when complete, so a
    // failed save leaves an existing file as it was.
    // A short write (a full disk, a file size limit) is not always reported by the write
    // itself: the size on disk is checked before the file takes the final name.
    QSaveFile file(path);
    // The steps run from left to right and stop at the first failure. The flush has to precede the
    // size test, or bytes still in the buffer would be missing from the size.
    const bool written = file.open(QIODevice::WriteOnly) && file.write(bytes) == bytes.size() && file.flush() &&
                         file.size() == bytes.size();
    if (!written)
        file.cancelWriting();
    if (!written || !file.commit()) {
        PushError(KES_IMG_HERE, kErrWrite, file.errorString().toStdString());
        return kErrWrite;
    }
    return 0;
}

int SaveBytes(Handle image, int format, QByteArray& out)
{
    out.clear();
    return Encode(image, format, out, KES_IMG_HERE);
}

int SaveMemory(Handle image, void* buffer, std::size_t length, int format, std::size_t& written)
{
    written = 0;
    if (!buffer) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "no buffer");
        return kErrInvalidImage;
    }
    QByteArray bytes;
    if (const int rc = Encode(image, format, bytes, KES_IMG_HERE))
        return rc;
    // Nothing is copied when the buffer is too small, so it keeps its former contents and written
    // stays 0.
    if (std::size_t(bytes.size()) > length) {
        PushError(KES_IMG_HERE, kErrWrite, "buffer too small");
        return kErrWrite;
    }
    std::memcpy(buffer, bytes.constData(), std::size_t(bytes.size()));
    written = std::size_t(bytes.size());
    return 0;
}

int JpegEncodedSize(Handle image, std::size_t& size)
{
    size = 0;
    QByteArray bytes;
    // The size is found by encoding the image in full and discarding the bytes, which costs as
    // much as saving it. It fits a later SaveMemory as JPEG as long as neither the image nor the
    // quality changes in between.
    if (const int rc = Encode(image, kFormatJpeg, bytes, KES_IMG_HERE))
        return rc;
    size = std::size_t(bytes.size());
    return 0;
}

int SetControl(int parameter, int value)
{
    // Both ends of the range, 0 and 100, are allowed. A refused call leaves the quality as it was.
    if (parameter != kCtrlJpegQuality || value < 0 || value > 100) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad control parameter");
        return kErrInvalidImage;
    }
    g_jpegQuality = value;
    return 0;
}

int GetControl(int parameter, int& value)
{
    if (parameter != kCtrlJpegQuality) {
        PushError(KES_IMG_HERE, kErrInvalidImage, "bad control parameter");
        return kErrInvalidImage;
    }
    value = g_jpegQuality;
    return 0;
}

// ---- facts ------------------------------------------------------------------------------------

int Dimensions(Handle handle, int& width, int& height, int& bits)
{
    width = height = bits = 0;
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    width = int(record->image->columns);
    height = int(record->image->rows);
    // The depth comes from the record, not from the library's image, so it agrees with the
    // biBitCount that Header reports.
    bits = record->bits;
    return 0;
}

BitmapInfoHeader* Header(Handle handle)
{
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return nullptr;
    // A DIB built earlier is handed out again as long as packed is not empty. Code that changes
    // the pixels or the depth must therefore see to it that packed is emptied, or callers would
    // get the old picture.
    if (!record->packed.empty())
        return reinterpret_cast<BitmapInfoHeader*>(record->packed.data());
    Image* image = record->image;
    const int bits = record->bits;
    const auto width = static_cast<std::size_t>(image->columns);
    const auto height = static_cast<std::size_t>(image->rows);
    // Rows are padded to a multiple of four bytes. Ten pixels of 24 bits are 240 bits: (240 + 31)
    // / 32 = 8 words, so 32 bytes, of which 30 are used.
    const std::size_t rowBytes = (width * std::size_t(bits) + 31) / 32 * 4;
    const std::size_t colors = bits <= 8 ? std::size_t(1) << bits : 0;
    std::vector<unsigned char> packed;
    try {
        // The zero fill is needed: the 1-bit and 4-bit rows are put together with OR, and row
        // padding and unused palette entries are not written at all.
        packed.assign(sizeof(BitmapInfoHeader) + colors * 4 + rowBytes * height, 0);
    } catch (const std::bad_alloc&) {
        PushError(KES_IMG_HERE, kErrNoMemory);
        return nullptr;
    }
    BitmapInfoHeader h;
    h.biWidth = std::int32_t(width);
    // A positive height means that the rows are stored from the bottom up, which the loop below
    // has to match.
    h.biHeight = std::int32_t(height);
    h.biBitCount = std::uint16_t(bits);
    h.biSizeImage = std::uint32_t(rowBytes * height);
    h.biXPelsPerMeter = h.biYPelsPerMeter = 2835;   // 72 dots per inch
    h.biClrUsed = std::uint32_t(colors);
    std::memcpy(packed.data(), &h, sizeof h);
    unsigned char* palette = packed.data() + sizeof h;
    if (bits <= 8 && image->colormap)
        for (std::size_t i = 0; i < colors && i < image->colors; ++i) {
            palette[i * 4 + 0] = ScaleQuantumToChar(image->colormap[i].blue);
            palette[i * 4 + 1] = ScaleQuantumToChar(image->colormap[i].green);
            palette[i * 4 + 2] = ScaleQuantumToChar(image->colormap[i].red);
        }
    unsigned char* rows = palette + colors * 4;
    Exception ex;
    for (std::size_t y = 0; y < height; ++y) {
        // The top row of the image goes to the end of the buffer: with a height of 3, row 0 is
        // written at 2 * rowBytes and row 2 at the start.
        unsigned char* dst = rows + (height - 1 - y) * rowBytes;
        const PixelPacket* p = AcquireImagePixels(image, 0, long(y), width, 1, &ex);
        if (!p) {
            ex.Push(KES_IMG_HERE, kErrCorrupt);
            return nullptr;
        }
        if (bits == 24) {
            for (std::size_t x = 0; x < width; ++x) {
                dst[x * 3 + 0] = ScaleQuantumToChar(p[x].blue);
                dst[x * 3 + 1] = ScaleQuantumToChar(p[x].green);
                dst[x * 3 + 2] = ScaleQuantumToChar(p[x].red);
            }
            continue;
        }
        // The indexes belong to the row fetched just above, so they are asked for again in each
        // pass and only after AcquireImagePixels.
        const IndexPacket* index = AccessImmutableIndexes(image);
        if (!index) {
            PushError(KES_IMG_HERE, kErrCorrupt, "no palette indexes");
            return nullptr;
        }
        // Keeps an index within the palette and its bits within the pixel. For 4 bits the mask is
        // 15, and without it a larger value would spill into the neighbouring pixel.
        const unsigned mask = unsigned(colors - 1);
        for (std::size_t x = 0; x < width; ++x) {
            const unsigned v = unsigned(index[x]) & mask;
            // The leftmost pixel takes the highest bits of a byte. With 4 bits, pixel 3 lands in
            // the low half of byte 1. With 1 bit, pixel 10 lands in byte 1, shifted left by 7 - 2
            // = 5.
            if (bits == 8)
                dst[x] = static_cast<unsigned char>(v);
            else if (bits == 4)
                dst[x / 2] |= static_cast<unsigned char>(x % 2 ? v : v << 4);
            else
                dst[x / 8] |= static_cast<unsigned char>(v << (7 - x % 8));
        }
    }
    // Stored only when complete, so a failure above leaves no partial DIB behind for the next
    // call. The returned pointer leads into the record and ends with it, or earlier if packed is
    // replaced.
    record->packed = std::move(packed);
    return reinterpret_cast<BitmapInfoHeader*>(record->packed.data());
}

std::size_t PackedDibSize(Handle handle)
{
    // Builds the DIB if there is none yet. The lock is taken afterwards because Header locks the
    // table itself, and locking it twice on one thread would hang.
    if (!Header(handle))
        return 0;
    std::lock_guard lock(g_tableLock);
    return g_images.at(handle)->packed.size();
}

int ExifOrientation(Handle handle, int& orientation)
{
    orientation = 0;
    ImageRecord* record = Find(handle, KES_IMG_HERE);
    if (!record)
        return kErrInvalidImage;
    // A value of 0 means that the file named no usable orientation. That is reported as an error,
    // so callers can tell it from 1, an image stated to be upright.
    if (record->exifOrientation < 1) {
        PushError(KES_IMG_HERE, kErrOperation, "no EXIF orientation");
        return kErrOperation;
    }
    orientation = record->exifOrientation;
    return 0;
}

}  // namespace platform::imaging
