/*
 * Exercises the imaging layer through handles: pictures made in memory are saved, described from
 * their headers, decoded, turned and reduced, and their sizes, depths and pixels are compared.
 * Most calls answer 0 for success or an error code, and failures also stay on a stack that
 * outlasts the call. Tests that provoke errors therefore clear the stack before they end. The
 * wanted load size also persists between calls, so it is set back to 0 by 0 after the read it was
 * meant for.
 */
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"
#include "tests/media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QByteArray>
#include <QImage>
#include <QFile>
#include <QTemporaryDir>

#include <tuple>

#include <cstring>
#include <fcntl.h>
#include <unistd.h>

using namespace platform::imaging;
using namespace kes::test;

namespace {

// Owns a handle for a test.
struct Owned {
    Handle h = kNoImage;
    // Also runs with kNoImage when a test stops before its image was made. Owned must not be
    // copied, as both copies would delete the same handle.
    ~Owned() { Delete(h); }
};

// The descriptor is opened and closed here, while ReadFile also receives the path.
int ReadPath(const QString& path, Handle& out)
{
    const int fd = ::open(QFile::encodeName(path).constData(), O_RDONLY);
    const int rc = ReadFile(fd, 1, out, path);
    ::close(fd);
    return rc;
}

}  // namespace

// Every format the program saves, and the common ones it reads, written here and described
// again from its headers alone, then decoded at the same size.
TEST(Imaging, FormatsRoundTripThroughInfoAndRead)
{
    QTemporaryDir dir;
    // Variants of a format share one answer from FileInfo: a file saved as kFormatBmpRle is
    // reported as kFormatBmp, and the four TIFF variants as kFormatTiff.
    const struct {
        const char* name;
        int saveFormat;
        int infoFormat;
    } cases[] = {
        {"a.bmp", kFormatBmp, kFormatBmp},         {"b.bmp", kFormatBmpRle, kFormatBmp},
        {"c.jpg", kFormatJpeg, kFormatJpeg},       {"d.tif", kFormatTiff, kFormatTiff},
        {"e.tif", kFormatTiffLzw, kFormatTiff},    {"f.tif", kFormatTiffJpeg, kFormatTiff},
        {"g.tif", kFormatTiffPackBits, kFormatTiff}, {"h.pct", kFormatPict, kFormatPict},
        {"i.png", kFormatPng, kFormatPng},         {"j.gif", kFormatGif, kFormatGif},
        {"k.pcx", 31, 31},                         {"l.ppm", 35, 35},
        {"m.tga", 39, 39},                         {"n.sgi", 38, 38},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = dir.filePath(c.name);
        ASSERT_TRUE(WriteImage(path, Picture(40, 30), c.saveFormat));
        FileInformation info;
        ASSERT_EQ(FileInfo(path, info), 0);
        EXPECT_EQ(info.format, c.infoFormat);
        EXPECT_EQ(info.header.biWidth, 40);
        EXPECT_EQ(info.header.biHeight, 30);
        Owned image;
        ASSERT_EQ(ReadPath(path, image.h), 0);
        int w = 0, h = 0, bits = 0;
        ASSERT_EQ(Dimensions(image.h, w, h, bits), 0);
        EXPECT_EQ(w, 40);
        EXPECT_EQ(h, 30);
    }
    // None of the fourteen round trips may leave an entry on the stack, even where the calls
    // themselves succeeded.
    EXPECT_EQ(ErrorCount(), 0);
}

// Content the layer does not read (text, a script, nothing at all) is an unknown format,
// whatever the name promises, and leaves the code on the stack until cleared.
TEST(Imaging, UnknownContentPushesTheFallbackCode)
{
    QTemporaryDir dir;
    const QString text = dir.filePath("notes.jpg");
    ASSERT_TRUE(WriteBytes(text, "just some words\n"));
    const QString svg = dir.filePath("drawing.bmp");
    ASSERT_TRUE(WriteBytes(svg, "<svg xmlns=\"http://www.w3.org/2000/svg\"/>"));
    const QString empty = dir.filePath("empty.png");
    ASSERT_TRUE(WriteBytes(empty, ""));
    for (const QString& path : {text, svg, empty}) {
        SCOPED_TRACE(path.toStdString());
        // Emptied for each file so that the single entry counted below belongs to this one.
        ClearErrors();
        FileInformation info;
        EXPECT_EQ(FileInfo(path, info), kErrUnknownFormat);
        ASSERT_EQ(ErrorCount(), 1);
        ErrorEntry entry;
        ASSERT_TRUE(GetError(0, entry));
        EXPECT_EQ(entry.code, kErrUnknownFormat);
        EXPECT_FALSE(entry.module.empty());
        EXPECT_LE(int(entry.module.size()), kMaxModuleName);
    }
    ClearErrors();
    EXPECT_EQ(ErrorCount(), 0);
    FileInformation info;
    // A file that cannot be opened is a read error and not an unknown format.
    EXPECT_EQ(FileInfo(dir.filePath("missing.png"), info), kErrRead);
    ClearErrors();
}

TEST(Imaging, DeletedHandlesAreInvalid)
{
    Handle h = kNoImage;
    ASSERT_EQ(CreateFromImage(Picture(4, 4), h), 0);
    EXPECT_TRUE(IsValid(h));
    Delete(h);
    EXPECT_FALSE(IsValid(h));
    int w, hh, bits;
    EXPECT_EQ(Dimensions(h, w, hh, bits), kErrInvalidImage);
    EXPECT_EQ(QuarterTurn(h, 1), kErrInvalidImage);
    EXPECT_EQ(Header(h), nullptr);
    // One entry each from Dimensions, QuarterTurn and Header; asking IsValid about a dead handle
    // is not an error.
    EXPECT_EQ(ErrorCount(), 3);
    ClearErrors();
}

// A JPEG is decoded at a DCT fraction no smaller than the wanted size.
TEST(Imaging, WantedSizeDecodesJpegAtAFraction)
{
    // At one eighth, 1600 by 1200 becomes 200 by 150, which still covers the wanted 128 by 96.
    const QByteArray jpeg = Encode(Picture(1600, 1200), kFormatJpeg);
    SetWantedLoadSize(128, 96);
    Owned small;
    ASSERT_EQ(ReadMemory(jpeg.constData(), size_t(jpeg.size()), small.h), 0);
    SetWantedLoadSize(0, 0);
    int w = 0, h = 0, bits = 0;
    Dimensions(small.h, w, h, bits);
    EXPECT_EQ(w, 200);
    EXPECT_EQ(h, 150);

    // A smaller image is enlarged to fit the wanted size.
    const QByteArray png = Encode(Picture(100, 50), kFormatPng);
    // Both sides grow by 1.28, so 100 by 50 fills 128 by 64 exactly.
    SetWantedLoadSize(128, 64);
    Owned large;
    ASSERT_EQ(ReadMemory(png.constData(), size_t(png.size()), large.h), 0);
    SetWantedLoadSize(0, 0);
    Dimensions(large.h, w, h, bits);
    EXPECT_EQ(w, 128);
    EXPECT_EQ(h, 64);
}

// Turn 1 is a quarter turn clockwise: the left column becomes the top row.
TEST(Imaging, QuarterTurnsAreClockwise)
{
    QImage two(2, 1, QImage::Format_RGB32);
    two.setPixel(0, 0, qRgb(255, 0, 0));
    two.setPixel(1, 0, qRgb(0, 0, 255));
    // The picture is red on the left and blue on the right. One turn gives a column with red on
    // top, two turns a row starting with blue, three turns a column with blue on top.
    for (const auto& [turns, topIsRed, width] : {std::tuple{1, true, 1}, std::tuple{2, false, 2},
                                                 std::tuple{3, false, 1}}) {
        SCOPED_TRACE(turns);
        Owned image;
        ASSERT_EQ(CreateFromImage(two, image.h), 0);
        ASSERT_EQ(QuarterTurn(image.h, turns), 0);
        QImage out;
        int w, h, bits;
        Dimensions(image.h, w, h, bits);
        ASSERT_EQ(ToImage(image.h, w, h, out), 0);
        EXPECT_EQ(out.width(), width);
        // A threshold is enough to tell red from blue and does not demand exact colour values.
        EXPECT_EQ(qRed(out.pixel(0, 0)) > 128, topIsRed);
    }
    Owned image;
    ASSERT_EQ(CreateFromImage(two, image.h), 0);
    // Four quarter turns are refused and not treated as no turn.
    EXPECT_EQ(QuarterTurn(image.h, 4), kErrInvalidImage);
    ClearErrors();
}

// Depth changes and the packed DIB that each depth gives: palette size, row padding, bits.
TEST(Imaging, DepthChangesAndPackedLayout)
{
    const struct {
        const char* what;
        // The lambdas capture nothing, so they convert to this plain function pointer and fix the
        // extra arguments of each operation.
        int (*change)(Handle);
        int bits;
    } cases[] = {
        {"256 colours", [](Handle h) { return ReduceTo256Colors(h, 1); }, 8},
        {"16 colours dithered", [](Handle h) { return ReduceTo4Bits(h, 2, 0); }, 4},
        {"threshold", [](Handle h) { return ReduceTo1Bit(h, 1, 128); }, 1},
        {"dithered black and white", [](Handle h) { return ReduceTo1Bit(h, 2, 0); }, 1},
        {"grey", [](Handle h) { return ConvertToGray(h); }, 8},
        {"negative", [](Handle h) { return ColorOperation(h, 0); }, 24},
        {"sharpen", [](Handle h) { return Sharpen(h, 5); }, 24},
        {"soften", [](Handle h) { return Soften(h, 4); }, 24},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.what);
        Owned image;
        ASSERT_EQ(CreateFromImage(Picture(13, 5), image.h), 0);
        ASSERT_EQ(c.change(image.h), 0);
        int w, h, bits;
        Dimensions(image.h, w, h, bits);
        EXPECT_EQ(bits, c.bits);
        const BitmapInfoHeader* header = Header(image.h);
        ASSERT_NE(header, nullptr);
        EXPECT_EQ(header->biSize, 40u);
        EXPECT_EQ(header->biBitCount, c.bits);
        // Rows are padded to whole 32-bit words. At 8 bits, 13 pixels are 104 bits, which makes 4
        // words or 16 bytes; at 24 bits they are 312 bits, 10 words or 40 bytes.
        const size_t rowBytes = (13 * size_t(c.bits) + 31) / 32 * 4;
        // The palette is counted in full, at 4 bytes an entry, however few colours are used. At 8
        // bits the total is 40 + 1024 + 5 * 16 = 1144 bytes.
        const size_t palette = c.bits <= 8 ? (size_t(1) << c.bits) * 4 : 0;
        EXPECT_EQ(PackedDibSize(image.h), 40 + palette + rowBytes * 5);
    }
    // Promotion to 8 bits keeps the colours and widens the rows; it never lowers a depth.
    Owned mono;
    ASSERT_EQ(CreateFromImage(Picture(9, 2), mono.h), 0);
    ASSERT_EQ(ReduceTo1Bit(mono.h, 1, 128), 0);
    // Argument 2 asks for 8 bits and 3 for 24. The later call with 2 on a 24-bit image succeeds
    // and changes nothing.
    ASSERT_EQ(Promote(mono.h, 2), 0);
    int w, h, bits;
    Dimensions(mono.h, w, h, bits);
    EXPECT_EQ(bits, 8);
    ASSERT_EQ(Promote(mono.h, 3), 0);
    Dimensions(mono.h, w, h, bits);
    EXPECT_EQ(bits, 24);
    ASSERT_EQ(Promote(mono.h, 2), 0);
    Dimensions(mono.h, w, h, bits);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(ColorOperation(mono.h, 1), kErrInvalidImage);
    ClearErrors();
}

// The BMP the program stores: a 14-byte file header and a bottom-up packed DIB.
TEST(Imaging, BmpBytesAndMemorySaves)
{
    Owned image;
    ASSERT_EQ(CreateFromImage(Picture(3, 2), image.h), 0);
    std::vector<unsigned char> buffer(200);
    size_t written = 0;
    ASSERT_EQ(SaveMemory(image.h, buffer.data(), buffer.size(), kFormatBmp, written), 0);
    // Three pixels take 9 bytes, padded to 12, so the two rows bring the file to 78 bytes.
    ASSERT_EQ(written, 14u + 40 + 2 * 12);
    EXPECT_EQ(buffer[0], 'B');
    EXPECT_EQ(buffer[1], 'M');
    std::uint32_t offset;
    // Copied because the field starts at byte 10, which is not aligned for a 32-bit read.
    std::memcpy(&offset, &buffer[10], 4);
    EXPECT_EQ(offset, 54u);
    // Bottom-up: the last row in the file is the top row; its first pixel is green (B, G, R).
    EXPECT_EQ(buffer[54 + 12 + 0], 0);
    EXPECT_EQ(buffer[54 + 12 + 1], 255);
    EXPECT_EQ(buffer[54 + 12 + 2], 0);

    // Twenty bytes cannot hold the 78 needed, so the save fails and the count is set to 0, not to
    // a partial length. A format that cannot be saved has a different code.
    EXPECT_EQ(SaveMemory(image.h, buffer.data(), 20, kFormatBmp, written), kErrWrite);
    EXPECT_EQ(written, 0u);
    EXPECT_EQ(SaveMemory(image.h, buffer.data(), buffer.size(), 52, written), kErrCannotWrite);
    ClearErrors();

    Owned back;
    // Skipping the 14-byte file header leaves the packed DIB. The bytes are those of the first
    // save, so the refused saves above must leave them unchanged from byte 14 on.
    ASSERT_EQ(CreateFromPackedDib(buffer.data() + 14, 40 + 24, back.h), 0);
    QImage pixels;
    ASSERT_EQ(ToImage(back.h, 3, 2, pixels), 0);
    EXPECT_EQ(pixels.pixel(0, 0), qRgb(0, 255, 0));
    // Checking the opposite corner as well catches rows or columns read back in the wrong order.
    EXPECT_EQ(pixels.pixel(2, 1), qRgb(0, 0, 255));
}

TEST(Imaging, JpegQualityIsProcessWide)
{
    Owned image;
    ASSERT_EQ(CreateFromImage(Picture(64, 64).scaled(200, 200), image.h), 0);
    size_t low = 0, high = 0;
    // JpegEncodedSize takes no quality argument; it follows the setting made here, so the same
    // image gives two sizes.
    ASSERT_EQ(SetControl(kCtrlJpegQuality, 10), 0);
    ASSERT_EQ(JpegEncodedSize(image.h, low), 0);
    ASSERT_EQ(SetControl(kCtrlJpegQuality, 95), 0);
    ASSERT_EQ(JpegEncodedSize(image.h, high), 0);
    EXPECT_LT(low, high);
    int q = 0;
    ASSERT_EQ(GetControl(kCtrlJpegQuality, q), 0);
    EXPECT_EQ(q, 95);
    // A quality of 101 is refused.
    EXPECT_NE(SetControl(kCtrlJpegQuality, 101), 0);
    EXPECT_NE(SetControl(5, 1), 0);
    ClearErrors();
}
