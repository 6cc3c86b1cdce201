#pragma once

#include <QRect>
#include <QRgb>
#include <QString>

#include <cstddef>
#include <cstdint>
#include <functional>
#include <vector>

class QByteArray;
class QImage;
class QPainter;

// The imaging services: decoding, describing, converting, scaling, drawing and encoding images,
// over GraphicsMagick. Every call returns 0 on success and non-zero on failure; after a failure
// the reason is on the error stack (ErrorStack.h). An image is an opaque handle; a deleted or
// never-made handle is invalid, and every call on it fails with kErrInvalidImage.
//
// Images are kept at one of four depths: 1, 4 or 8 bits with a palette, or 24 bits of colour.
// The depth is what the image reports and what its packed DIB (Header) and BMP files use.
// Alpha channels are not kept: a file with transparency is read as its colour pixels.
//
// Threads: any thread may read, make, change and save images, each handle on one thread at a
// time (the library is safe per image). The wanted load size and the error stack are each
// thread's own; the control parameters and the progress handler are the process's, set from the
// main thread while no other thread decodes. Only the main thread's operations call the progress
// handler.
//
// Budgets: an image of more than kMaxPixels pixels is refused before its pixels are decoded
// (kErrTooLarge), and all images together may hold at most kMaxMemoryBytes of pixels in memory
// (kErrNoMemory beyond it); pixels never go to disk. Images are held at 16 bits a channel.
namespace platform::imaging {

using Handle = std::uint32_t;
constexpr Handle kNoImage = 0;

// Error codes this layer puts on the stack (the program's error-text table names each).
constexpr int kErrInvalidImage = -1;       // no image behind the handle, or a bad argument
constexpr int kErrNoMemory = -100;         // memory could not be had
constexpr int kErrRead = -200;             // the file or data could not be read
constexpr int kErrCorrupt = -300;          // the image data is damaged or truncated
constexpr int kErrWrite = -400;            // the image could not be written (or did not fit)
constexpr int kErrUnknownFormat = -500;    // not an image format this layer reads
constexpr int kErrCannotWrite = -600;      // the format cannot be written
constexpr int kErrTooLarge = -700;         // the image exceeds the size limits
constexpr int kErrOperation = -800;        // the operation failed on this image
constexpr int kErrNoPage = -900;           // the file has no such page
constexpr int kErrCancelled = -1000;       // the progress handler stopped the operation

// Format codes (the program's format-name table is indexed by them).
constexpr int kFormatBmp = 2;
constexpr int kFormatGif = 14;
constexpr int kFormatJpeg = 21;
constexpr int kFormatPhotoCd = 29;
constexpr int kFormatPict = 30;
constexpr int kFormatPng = 33;
constexpr int kFormatTiff = 40;
// Save options in the high 16 bits of a format code.
constexpr int kFormatBmpRle = 0x70002;        // BMP, run-length coded (8 bits or fewer)
constexpr int kFormatTiffLzw = 0x80028;       // TIFF, LZW
constexpr int kFormatTiffJpeg = 0x60028;      // TIFF, JPEG-coded strips
constexpr int kFormatTiffPackBits = 0x10028;  // TIFF, PackBits (meant for 1-bit images)
constexpr int kFormatTiffHuffman = 0x20028;   // TIFF, CCITT modified Huffman (1-bit)

// Control parameters.
constexpr int kCtrlJpegQuality = 277;  // JPEG quality 0..100 of every JPEG save (default 100)

// The 40-byte bitmap information header of a packed DIB, field by field.
#pragma pack(push, 1)
struct BitmapInfoHeader {
    std::uint32_t biSize = 40;
    std::int32_t biWidth = 0;
    std::int32_t biHeight = 0;       // positive: rows bottom-up
    std::uint16_t biPlanes = 1;
    std::uint16_t biBitCount = 0;    // 1, 4, 8 or 24
    std::uint32_t biCompression = 0; // 0 none, 1 RLE8, 2 RLE4 (files only)
    std::uint32_t biSizeImage = 0;
    std::int32_t biXPelsPerMeter = 0;
    std::int32_t biYPelsPerMeter = 0;
    std::uint32_t biClrUsed = 0;
    std::uint32_t biClrImportant = 0;
};
#pragma pack(pop)
static_assert(sizeof(BitmapInfoHeader) == 40);

// What FileInfo tells of a file without decoding its pixels.
struct FileInformation {
    int format = 0;            // format code 1..59; 0 for a format the table does not name
    int compression = 0;       // 0 none or run-length, 1 LZW/deflate, 2 JPEG, 3 CCITT, 4 other
    BitmapInfoHeader header;   // size, width, height, planes, bit count as stored
    int exifOrientation = 0;   // EXIF orientation 1..8, 0 when the file has none
};

constexpr long long kMaxPixels = 160'000'000;                // about a 160-megapixel image
constexpr long long kMaxMemoryBytes = 2'560'000'000;         // two such images at 8 bytes a pixel

// ---- progress --------------------------------------------------------------------------------
// Long operations (reads and scalings) call the handler now and then, at most once every
// `intervalMs` milliseconds of work; it may run the event loop, and returns true to stop the
// operation, which then fails with kErrCancelled and leaves the image as it was. Calls made
// from within the handler report no progress. An empty handler reports nothing.
using ProgressHandler = std::function<bool()>;
constexpr int kProgressIntervalMs = 100;
void SetProgressHandler(ProgressHandler handler, int intervalMs = kProgressIntervalMs);

// ---- handles ---------------------------------------------------------------------------------
bool IsValid(Handle image);
void Delete(Handle image);

// ---- reading ---------------------------------------------------------------------------------
// Opens a file for reading, regular files only: a FIFO or a device would block the open or
// never end. The open itself never waits. Returns the descriptor, or -1: errno is the failed
// call's, or 0 when the path names something other than a regular file.
int OpenRegularFile(const QString& path);
// The file's format and size, from its headers only. Unknown content pushes kErrUnknownFormat.
// With `keep`, the file's bytes stay there for a read of its pixels (ReadMemory) without
// reading the file again.
int FileInfo(const QString& path, FileInformation& info, std::vector<unsigned char>* keep = nullptr);
// Reads page `page` (1 = the first image) from an open file, from its current position to its
// end. The name, when given, helps recognise formats without a signature (Targa, icons).
// Photo CD pages: 1 the 768 x 512 base image, 2 and 3 the 384 x 256 and 192 x 128 images, 4, 5
// and 6 the 1536 x 1024, 3072 x 2048 and 6144 x 4096 images.
int ReadFile(int fd, int page, Handle& out, const QString& name = {});
// Reads page `page` of a block of memory (a whole file's bytes); the name as for ReadFile.
int ReadMemory(const void* data, std::size_t length, Handle& out, int page = 1, const QString& name = {});
// The size later reads aim at; (0, 0) for none. A JPEG is decoded at the smallest DCT scale
// that is at least this size; an image that comes out smaller than the size in both
// directions is enlarged to fit it.
void SetWantedLoadSize(int width, int height);

// ---- making images ---------------------------------------------------------------------------
int CreateFromImage(const QImage& source, Handle& out);     // stands for bitmap and palette
int CreateFromPackedDib(const void* dib, std::size_t length, Handle& out);
// A copy of the image drawn at width x height (the device bitmap); the caller owns it.
int ToImage(Handle image, int width, int height, QImage& out);

// ---- saving ----------------------------------------------------------------------------------
int SaveFile(Handle image, const QString& path, int format);   // replaces the file at once
int SaveBytes(Handle image, int format, QByteArray& out);      // the whole encoded file
int SaveMemory(Handle image, void* buffer, std::size_t length, int format, std::size_t& written);
int JpegEncodedSize(Handle image, std::size_t& size);          // at the present JPEG quality
int SetControl(int parameter, int value);
int GetControl(int parameter, int& value);

// ---- facts -----------------------------------------------------------------------------------
int Dimensions(Handle image, int& width, int& height, int& bits);
// The packed DIB of the image: header, palette (4 bytes a colour), rows bottom-up padded to 4
// bytes. The block lives until the image changes or is deleted; writes to it are not read back.
BitmapInfoHeader* Header(Handle image);
std::size_t PackedDibSize(Handle image);   // 0 when invalid
int ExifOrientation(Handle image, int& orientation);   // fails when the file had none

// ---- transforms ------------------------------------------------------------------------------
// Quarter turns: 1 = 90 degrees clockwise, 2 = 180, 3 = 270 (90 counter-clockwise).
int QuarterTurn(Handle image, int turns);
// A turn by any angle, clockwise in degrees: the image grows to hold the whole turned picture
// and the uncovered corners take `background`. The result has 24 bits.
int FreeTurn(Handle image, double degrees, QRgb background);
// Scaling. Method 1: area averaging (each target pixel is the mean of the source pixels it
// covers), fast. Method 2: Lanczos resampling, sharper. Both give 24-bit images.
int Scale(Handle image, int width, int height, int method);
int ScaleCopy(Handle image, int width, int height, int method, Handle& out);
// Depth: code 3 promotes to 24 bits, code 2 to 8 bits (palette kept, never lowers).
int Promote(Handle image, int depthCode);
// Reductions. 4 bits and 256 colours: method 1 quantises without dithering, method 2 with
// error diffusion; the parameter of method 1 is unused. 1 bit: method 1 thresholds the
// brightness at the parameter (0..255), method 2 dithers to black and white.
int ReduceTo4Bits(Handle image, int method, int parameter);
int ReduceTo256Colors(Handle image, int method);
int ReduceTo1Bit(Handle image, int method, int parameter);
// The one-argument colour conversion: to 256 shades of grey.
int ConvertToGray(Handle image);
// The colour operation: argument 0 inverts every colour (a negative); other arguments fail.
int ColorOperation(Handle image, int argument);
// Sharpen at level 0..5 (unsharp kernel of sigma 0.5 + 0.3 x level) and soften at level 0..4
// (Gaussian blur of sigma 0.5 + 0.3 x level).
int Sharpen(Handle image, int level);
int Soften(Handle image, int level);

// ---- display ---------------------------------------------------------------------------------
// Drawing keeps per-image display state, set before each draw. Contrast c, brightness b and
// gamma g map a channel value v (0..255) to 255 x (clamp(c x (v - 128) + 128 + b) / 255)^(1/g).
int SetDisplayPalette(Handle image, const std::vector<QRgb>& palette);  // kept; true colour here
int SetDisplayOption(Handle image, int option);                        // kept; true colour here
int SetDisplayAdjust(Handle image, double contrast, double brightness, double gamma);
int ResetSourceRect(Handle image);
int SetDeviceRect(Handle image, const QRect& rect);
int SetSourceRect(Handle image, const QRect& rect);     // image pixels, clipped to the image
int SetDisplayColors(Handle image, QRgb foreground, QRgb background);
// The display angle is recorded only: callers turn the pixels themselves (QuarterTurn).
int SetDisplayAngle(Handle image, int angle);
// Draws the source rectangle into the device rectangle. Printer mode 1 draws through the same
// painter with smooth scaling.
int DrawScreen(Handle image, QPainter& painter);
int DrawPrinter(Handle image, QPainter& painter, int mode);
// The full-view toggle has no meaning here: the state is always 0.
int FullViewToggle(Handle image, int query, int set, int& state);
// Puts the image, or the area (image pixels) of it, on the clipboard.
int CopyToClipboard(Handle image, const QRect* area);

}  // namespace platform::imaging
