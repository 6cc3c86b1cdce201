/*
 * Exercises DIB against pictures generated for each test: files and byte blocks go in through the
 * load methods, are turned, scaled, converted, saved or drawn, and are then judged by size, depth,
 * rotation and sampled pixels. Pixels are sampled from a bitmap made at the image's own size, so
 * what is compared is the current orientation, not the stored one. Failures are read from the
 * shared g_imageErrorText and the library's error stack. Media settings and the progress handler
 * are also shared by the whole process, so a test that changes them affects later ones unless they
 * are reset.
 */
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MediaSettings.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/ErrorStack.h"
#include "tests/media/ImageFixtures.h"
#include "tests/media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QBuffer>
#include <QDir>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>

#include <vector>

using namespace kes::test;
namespace img = platform::imaging;

namespace {

// Google Test builds a new fixture for each test, so every test gets its own empty directory and
// may reuse file names freely.
class DIBTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        // A fatal failure in SetUp skips the test body, so no test runs without its directory or
        // its texts.
        ASSERT_TRUE(m_dir.isValid());
        // The budget test looks up its expected messages in the resource manager, so the language
        // bundle must be loaded first.
        ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
        // Some tests switch dontScaleThumbUp and leave it switched; putting the defaults back here
        // keeps the order of the tests from mattering.
        SetMediaSettings(MediaSettings{});
    }
    // Uses EXPECT because ASSERT cannot be used in a function that returns a value. After a failed
    // write the path is still returned, and the caller's load then fails as well.
    QString Write(const QString& name, const QImage& picture, int format)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteImage(path, picture, format));
        return path;
    }
    QString WriteRaw(const QString& name, const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    // Asking for a bitmap of exactly the current width and height avoids scaling, so the colour is
    // not blended with its neighbours. Coordinates count in the turned image: after a quarter turn
    // of a 64x32 picture, y may run to 63. Each call builds a new bitmap.
    static QRgb PixelAt(DIB& dib, int x, int y)
    {
        return dib.CreateScaledBitmap(dib.GetWidth(), dib.GetHeight()).pixel(x, y);
    }
    // Deletes the directory and the files in it when the fixture is destroyed.
    QTemporaryDir m_dir;
};

}  // namespace

// Every sound shows the program's sound picture, whatever the file, loaded or as a thumbnail.
TEST_F(DIBTest, SoundsShowTheSoundPicture)
{
    const QImage expected = SoundPicture();
    // Rules out a missing picture, since two null images would compare equal below.
    ASSERT_FALSE(expected.isNull());
    for (const char* name : {"a.wav", "other.WAV"}) {
        SCOPED_TRACE(name);
        DIB loaded, thumb;
        // Neither sound file is ever created, so the picture has to come from the name alone; the
        // second name shows that the case of the extension does not matter.
        ASSERT_TRUE(loaded.Load(m_dir.filePath(name), 0));
        ASSERT_TRUE(thumb.LoadThumbnail(m_dir.filePath(name), 64, 64));
        // QImage comparison includes the pixel format, so the bitmap is converted to RGB32 first.
        // The thumbnail must equal the same picture as the full load, although a 64x64 box was
        // asked for.
        for (DIB* dib : {&loaded, &thumb})
            EXPECT_EQ(dib->CreateScaledBitmap(dib->GetWidth(), dib->GetHeight()).convertToFormat(QImage::Format_RGB32),
                      expected);
    }
}

// Thumbnail fitting: the box is filled along the limiting side; small images are enlarged only
// when "DontScaleThumbUp" is off; a sliver keeps at least 2 pixels.
TEST_F(DIBTest, ThumbnailFitting)
{
    // The limiting side sets one scale for both sides. 800x600 in a box of 128 gives 128 by 600 *
    // 128 / 800 = 96. 100x50 may grow by 1.28 to 128x64. 1x300 shrinks by 128 / 300, which would
    // leave a width of 0.43, so the minimum of 2 applies.
    const struct {
        int w, h;
        bool dontScaleUp;
        int tw, th;
    } cases[] = {
        {100, 50, true, 100, 50}, {100, 50, false, 128, 64}, {1, 300, true, 2, 128},
        {800, 600, true, 128, 96}, {600, 800, true, 96, 128}, {128, 128, true, 128, 128},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << c.w << "x" << c.h << " up " << !c.dontScaleUp);
        MediaSettings s;
        s.dontScaleThumbUp = c.dontScaleUp;
        SetMediaSettings(s);
        // Both formats must give the same size. The files are named .img, so the extension does
        // not tell which format they hold.
        for (int format : {img::kFormatJpeg, img::kFormatPng}) {
            const QString path = Write(QStringLiteral("t%1.img").arg(format), Picture(c.w, c.h), format);
            DIB dib;
            ASSERT_TRUE(dib.LoadThumbnail(path, 128, 128)) << g_imageErrorText.toStdString();
            EXPECT_EQ(dib.GetWidth(), c.tw);
            EXPECT_EQ(dib.GetHeight(), c.th);
        }
    }
}

// EXIF orientation 6 means the stored pixels must turn 90 degrees clockwise to stand upright.
TEST_F(DIBTest, ExifOrientationTurnsTheLoadedPixels)
{
    // Stored as 64 wide and 32 high, red on the left and blue on the right; a quarter turn
    // clockwise makes it 32x64 with red above blue.
    const QString path = WriteRaw("exif6.jpg", JpegWithExif(Picture(64, 32), OrientationTiff(6)));
    DIB dib;
    ASSERT_TRUE(dib.Load(path, 0)) << g_imageErrorText.toStdString();
    // m_rotation is the total turn applied and m_exifRotation the part that came from the file.
    // They agree here because the caller asked for 0.
    EXPECT_EQ(dib.m_rotation, 90);
    EXPECT_EQ(dib.m_exifRotation, 90);
    EXPECT_EQ(dib.GetWidth(), 32);
    EXPECT_EQ(dib.GetHeight(), 64);
    // The stored left half (red) is now on top.
    EXPECT_GT(qRed(PixelAt(dib, 16, 8)), 200);
    // Samples at y 8 and y 56 lie well inside the two halves, and the limit of 200 leaves room for
    // JPEG losses.
    EXPECT_GT(qBlue(PixelAt(dib, 16, 56)), 200);
    int angle = 0;
    // Starts as true so that the check for false proves the call wrote it.
    bool mirrored = true;
    ASSERT_TRUE(dib.GetExifOrientation(angle, mirrored));
    EXPECT_EQ(angle, 90);
    EXPECT_FALSE(mirrored);

    DIB back;
    // The caller's angle is added to the one from the file: 270 + 90 = 360, which wraps to 0, so
    // the picture keeps its stored width of 64 while m_exifRotation still reports 90.
    ASSERT_TRUE(back.Load(path, 270));
    EXPECT_EQ(back.m_rotation, 0);
    EXPECT_EQ(back.m_exifRotation, 90);
    EXPECT_EQ(back.GetWidth(), 64);

    DIB thumb;
    ASSERT_TRUE(thumb.LoadThumbnail(path, 128, 128));
    EXPECT_EQ(thumb.GetWidth(), 32);   // portrait, and not enlarged
    EXPECT_EQ(thumb.GetHeight(), 64);
    EXPECT_EQ(thumb.m_rotation, 90);

    // Saved after the turn, the file is not turned a second time when read again.
    const QString saved = m_dir.filePath("saved.jpg");
    ASSERT_TRUE(dib.SaveAsJpeg(saved, 90));
    DIB again;
    ASSERT_TRUE(again.Load(saved, 0));
    // Width 32 with rotation 0 shows that the saved pixels are already upright and that no
    // orientation is left to apply.
    EXPECT_EQ(again.m_rotation, 0);
    EXPECT_EQ(again.GetWidth(), 32);
}

TEST_F(DIBTest, RotateTurnsByTheDifference)
{
    DIB dib;
    ASSERT_TRUE(dib.CreateFromBitmap(Picture(40, 20)));
    // The argument is the angle to end at, not an amount to add. From 0 to 270 is an odd number of
    // quarter turns, so 40x20 becomes 20x40.
    ASSERT_TRUE(dib.Rotate(270));
    EXPECT_EQ(dib.GetWidth(), 20);
    // This corner is followed through the next turns: a half turn of a 20x40 image moves (0, 0) to
    // (19, 39) and leaves the size alone, so the width by itself could not show that anything
    // happened.
    const QRgb before = PixelAt(dib, 0, 0);
    ASSERT_TRUE(dib.Rotate(90));   // a half turn from 270
    EXPECT_EQ(dib.m_rotation, 90);
    EXPECT_EQ(dib.GetWidth(), 20);
    EXPECT_EQ(PixelAt(dib, 19, 39), before);
    ASSERT_TRUE(dib.Rotate(450));  // 90 again: no change
    EXPECT_EQ(dib.m_rotation, 90);
    EXPECT_EQ(PixelAt(dib, 19, 39), before);
}

// The error table: 198 codes in runs of string ids; a code it lacks has the fixed text.
TEST_F(DIBTest, ErrorTextsAndTheErrorStack)
{
    // Ids do not simply follow the codes: -2480 gives 30585 but its neighbour -2481 gives 30591,
    // and -4013 lies far from -4012. An id of 0 means that the table has no entry, as for -2 and
    // -2443.
    const struct {
        int code;
        unsigned id;
    } ids[] = {{-2600, 30450}, {0, 30451}, {-500, 30459}, {-1016, 30477}, {-2002, 30480},
               {-2005, 30491}, {-2412, 30535}, {-2432, 30544}, {-2480, 30585}, {-2520, 30589},
               {-2481, 30591}, {-3110, 30604}, {-4012, 30640}, {-4013, 30672}, {-4034, 30661},
               {-3440, 30667}, {-3450, 30671}, {-2, 0}, {-2443, 0}};
    for (const auto& c : ids)
        EXPECT_EQ(ImageErrorStringId(c.code), c.id) << c.code;
    // The samples above check single entries; this count over 0 to -5000 catches entries added or
    // lost elsewhere in that range.
    int count = 0;
    for (int code = 0; code >= -5000; --code)
        count += ImageErrorStringId(code) != 0;
    EXPECT_EQ(count, 198);

    ImageErrorCodeText(-2);
    EXPECT_EQ(g_imageErrorText, "Unknown Accusoft Error");
    ImageErrorCodeText(img::kErrUnknownFormat);
    EXPECT_EQ(g_imageErrorText, "The file is not in an image format that can be read.");

    // The first entry names the text; reading the stack clears it and reports the fallback.
    img::PushError("a", 1, img::kErrCorrupt);
    // The later error must not win: the text checked below belongs to kErrCorrupt, which was
    // pushed first.
    img::PushError("b", 2, img::kErrUnknownFormat);
    EXPECT_TRUE(ReadImageErrorStack());
    EXPECT_EQ(g_imageErrorText, "The image data is damaged or incomplete.");
    EXPECT_EQ(img::ErrorCount(), 0);

    // Failed loads: a file that is no image, a missing file; a good load empties the text.
    DIB dib;
    // The content decides, not the name: text in a .bmp file is an unknown format, while a file
    // that cannot be opened gets a different message.
    EXPECT_FALSE(dib.Load(WriteRaw("words.bmp", "no picture here"), 0));
    EXPECT_EQ(g_imageErrorText, "The file is not in an image format that can be read.");
    EXPECT_FALSE(dib.Load(m_dir.filePath("missing.jpg"), 0));
    EXPECT_EQ(g_imageErrorText, "The file could not be read.");
    // The same object is used after two failed loads, so a failure must leave it fit for another
    // load.
    EXPECT_TRUE(dib.Load(Write("ok.png", Picture(4, 4), img::kFormatPng), 0));
    EXPECT_TRUE(g_imageErrorText.isEmpty());
    EXPECT_TRUE(dib.m_path.endsWith("ok.png"));
}

// Saving over a file replaces it only when the new file is complete.
TEST_F(DIBTest, SaveAsKeepsTheOldFileWhenTheSaveFails)
{
    // The old picture is 30x20 and the new one 50x10, so the size read back tells which of them is
    // in the file.
    const QString path = Write("keep.jpg", Picture(30, 20), img::kFormatJpeg);
    QFile before(path);
    ASSERT_TRUE(before.open(QIODevice::ReadOnly));
    const QByteArray original = before.readAll();
    before.close();

    DIB dib;
    ASSERT_TRUE(dib.CreateFromBitmap(Picture(50, 10)));
    EXPECT_FALSE(dib.SaveAs(path, 90, 52));   // a format that cannot be written
    QFile after(path);
    ASSERT_TRUE(after.open(QIODevice::ReadOnly));
    EXPECT_EQ(after.readAll(), original);
    EXPECT_FALSE(g_imageErrorText.isEmpty());

    // The name stays keep.jpg while BMP and TIFF data are written to it, so saving follows the
    // format argument and loading follows the content.
    for (int format : {img::kFormatJpeg, img::kFormatBmp, img::kFormatBmpRle, img::kFormatTiffLzw}) {
        SCOPED_TRACE(format);
        ASSERT_TRUE(dib.SaveAs(path, 90, format));
        DIB back;
        ASSERT_TRUE(back.Load(path, 0));
        EXPECT_EQ(back.GetWidth(), 50);
        EXPECT_EQ(back.GetHeight(), 10);
    }
    // Each save went to the same path, so one file is all the directory may hold, after the failed
    // save as well.
    EXPECT_EQ(QDir(m_dir.path()).entryList(QDir::Files).size(), 1);   // no temporary left behind
}

// ConvertColors by type and depth; images under 8 bits are promoted for types 2..6 and >9.
TEST_F(DIBTest, ConvertColorsByTypeAndDepth)
{
    // Starting depth matters. Type 2 turns 24 bits into 4, but a 4-bit image is first promoted and
    // ends at 8. Type 7 is not promoted and goes to 1 bit. Type 10 fails on a 24-bit image and
    // leaves its depth alone, while type 12 succeeds on a 4-bit one through the promotion.
    const struct {
        int type;
        bool fromFourBits;
        bool ok;
        int bits;
    } cases[] = {
        {0, false, true, 24}, {1, false, true, 24}, {2, false, true, 4},  {3, false, true, 4},
        {4, false, true, 8},  {5, false, true, 8},  {6, false, true, 8},  {7, false, true, 1},
        {8, false, true, 1},  {9, false, true, 24}, {10, false, false, 24}, {4, true, true, 8},
        {2, true, true, 8},   {12, true, true, 8},  {7, true, true, 1},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(testing::Message() << "type " << c.type << (c.fromFourBits ? " from 4 bits" : ""));
        DIB dib;
        ASSERT_TRUE(dib.CreateFromBitmap(Picture(20, 10)));
        if (c.fromFourBits) {
            // Type 3 is the way to a 4-bit starting image; the assertion after it keeps a wrong
            // start from being taken for a wrong result.
            ASSERT_TRUE(dib.ConvertColors(3));
            ASSERT_EQ(dib.GetBitsPerPixel(), 4);
        }
        EXPECT_EQ(dib.ConvertColors(c.type), c.ok);
        EXPECT_EQ(dib.GetBitsPerPixel(), c.bits);
        // Palette sizes follow from the depth: 2 colours for 1 bit, 16 for 4 and 256 for 8. A
        // 24-bit image has no palette and reports 0.
        EXPECT_EQ(dib.GetNumColors(), c.bits <= 8 ? 1 << c.bits : 0);
    }
}

TEST_F(DIBTest, EmptyObjectFailsEverywhere)
{
    DIB dib;
    std::vector<unsigned char> buffer(100);
    QBuffer file;
    // The memory, the file and the painter are all usable, so each refusal below can come only
    // from the image being empty.
    file.open(QIODevice::WriteOnly);
    QImage canvas(10, 10, QImage::Format_RGB32);
    QPainter painter(&canvas);
    EXPECT_FALSE(dib.Draw(painter, QRect(0, 0, 10, 10), nullptr, 0));
    EXPECT_EQ(dib.GetBits(), nullptr);
    EXPECT_EQ(dib.GetWidth(), 0);
    EXPECT_EQ(dib.GetBitsPerPixel(), 0);
    // Sizes and byte counts report failure as -1, not 0.
    EXPECT_EQ(dib.GetSaveBufferSize(), -1);
    EXPECT_EQ(dib.SaveToMemory(buffer.data(), buffer.size()), -1);
    EXPECT_FALSE(dib.WriteBmp(file));
    EXPECT_FALSE(dib.Rotate(90));
    EXPECT_FALSE(dib.Resize(10, 10, true));
    EXPECT_FALSE(dib.Sharpen(0));
    EXPECT_FALSE(dib.ConvertColors(0));
    EXPECT_FALSE(dib.RecompressJpeg(50));
    EXPECT_TRUE(dib.CreateScaledBitmap(5, 5).isNull());
    EXPECT_EQ(img::ErrorCount(), 0);   // no library call was made
}

// The stored-thumbnail path: BMP bytes out, the same pixels back, buffer size by the formula.
TEST_F(DIBTest, MemoryRoundTripsAndCopies)
{
    DIB dib;
    ASSERT_TRUE(dib.CreateFromBitmap(Picture(33, 7)));
    // BMP rows are padded to a multiple of 4 bytes: 33 * 24 = 792 bits, plus 31 is 823, divided by
    // 32 is 25 whole words, so 100 bytes for 99 bytes of pixels.
    const int rowBytes = (33 * 24 + 31) / 32 * 4;
    // The file header of 14 bytes, the info header of 40 and 7 rows of 100 make 754; the buffer
    // size is twice that, 1508, although SaveToMemory writes 754.
    EXPECT_EQ(dib.GetSaveBufferSize(), 2 * (14 + 40 + rowBytes * 7));
    std::vector<unsigned char> buffer(size_t(dib.GetSaveBufferSize()));
    const int written = dib.SaveToMemory(buffer.data(), buffer.size());
    EXPECT_EQ(written, 14 + 40 + rowBytes * 7);
    DIB back;
    // Only the bytes written are passed on, not the whole buffer. The angle of 90 turns 33x7 into
    // an image 7 wide.
    ASSERT_TRUE(back.LoadFromMemory(buffer.data(), size_t(written), 90));
    EXPECT_EQ(back.GetWidth(), 7);
    EXPECT_EQ(back.m_rotation, 0);   // a memory load leaves the rotation alone
    // Header and pixels form one block; at 24 bits no palette lies between them, so the pixels
    // start right after the 40 header bytes.
    EXPECT_EQ(back.GetBits(), reinterpret_cast<const unsigned char*>(back.GetInfoHeader()) + 40);

    DIB copy;
    // Set beforehand to show that CopyFrom takes the pixels but leaves the target's own rotation
    // as it is.
    copy.m_rotation = 180;
    ASSERT_TRUE(copy.CopyFrom(&dib));
    EXPECT_EQ(copy.m_rotation, 180);
    EXPECT_EQ(PixelAt(copy, 0, 0), qRgb(0, 255, 0));

    const QByteArray big = Encode(Picture(400, 200), img::kFormatJpeg);
    DIB thumb;
    // 400x200 is limited by its width: 128 / 400 = 0.32, and 200 * 0.32 = 64.
    ASSERT_TRUE(thumb.LoadThumbnailFromMemory(big.constData(), size_t(big.size()), 128, 128));
    EXPECT_EQ(thumb.GetWidth(), 128);
    EXPECT_EQ(thumb.GetHeight(), 64);
    EXPECT_EQ(thumb.GetBitsPerPixel(), 24);

    const QByteArray small = Encode(Picture(100, 50), img::kFormatPng);
    // The enlarging rule holds for pictures from memory too: 100x50 stays 100 wide, or grows to
    // 128 when the setting is off.
    for (bool dontScaleUp : {true, false}) {
        MediaSettings s;
        s.dontScaleThumbUp = dontScaleUp;
        SetMediaSettings(s);
        DIB fit;
        ASSERT_TRUE(fit.LoadThumbnailFromMemory(small.constData(), size_t(small.size()), 128, 128));
        EXPECT_EQ(fit.GetWidth(), dontScaleUp ? 100 : 128);
    }
    EXPECT_FALSE(thumb.LoadThumbnailFromMemory("junk", 4, 128, 128));
}

TEST_F(DIBTest, RecompressResizeAndSharpen)
{
    DIB dib;
    ASSERT_TRUE(dib.CreateFromBitmap(Picture(64, 48)));
    ASSERT_TRUE(dib.RecompressJpeg(5));
    EXPECT_EQ(dib.GetWidth(), 64);
    EXPECT_NE(PixelAt(dib, 0, 0), qRgb(0, 255, 0));   // the losses are in the pixels
    // Starts at 0 so that the check proves the control was read. It holds 100 after a
    // recompression at 5, so the low quality does not carry over to later JPEG writes.
    int quality = 0;
    img::GetControl(img::kCtrlJpegQuality, quality);
    EXPECT_EQ(quality, 100);

    ASSERT_TRUE(dib.Resize(128, 128, true));   // keeping the aspect never enlarges
    EXPECT_EQ(dib.GetWidth(), 64);
    // Each Resize works on the result of the one before: 64x48 fits a 32x32 box as 32x24, and
    // without the aspect rule that becomes exactly 10x30.
    ASSERT_TRUE(dib.Resize(32, 32, true));
    EXPECT_EQ(dib.GetWidth(), 32);
    EXPECT_EQ(dib.GetHeight(), 24);
    ASSERT_TRUE(dib.Resize(10, 30, false));
    EXPECT_EQ(dib.GetHeight(), 30);
    // A zero side is refused even when the aspect could supply the other one.
    EXPECT_FALSE(dib.Resize(0, 30, true));

    DIB sharp;
    ASSERT_TRUE(sharp.CreateFromBitmap(Picture(32, 32)));
    const QImage before = sharp.CreateScaledBitmap(32, 32);
    // Zero is a valid strength that succeeds without changing a pixel, so success alone does not
    // mean that the image differs.
    EXPECT_TRUE(sharp.Sharpen(0));
    EXPECT_EQ(sharp.CreateScaledBitmap(32, 32), before);
    EXPECT_TRUE(sharp.Sharpen(-127));
    EXPECT_NE(sharp.CreateScaledBitmap(32, 32), before);
    EXPECT_TRUE(sharp.Sharpen(300));   // clamped to 127
}

// Drawing applies brightness, contrast and gamma to what reaches the painter.
TEST_F(DIBTest, DrawAppliesTheDisplayAdjustments)
{
    QImage grey(4, 4, QImage::Format_RGB32);
    grey.fill(qRgb(100, 100, 100));
    DIB dib;
    ASSERT_TRUE(dib.CreateFromBitmap(grey));
    // Brightness is added: 100 + 50 = 150. Contrast works around 128: 128 + (100 - 128) * 2 = 72,
    // and a contrast of -1 mirrors it to 156. Gamma 2 takes the square root on a 0 to 1 scale: 255
    // * sqrt(100 / 255) is about 160.
    const struct {
        double brightness, contrast, gamma;
        int expected;
    } cases[] = {{0, 1, 1, 100}, {50, 1, 1, 150}, {0, 2, 1, 72}, {0, -1, 1, 156}, {0, 1, 2, 160}};
    // One image serves all rows, so an adjustment written into its pixels instead of applied while
    // drawing would spoil the next row.
    for (const auto& c : cases) {
        dib.m_brightness = c.brightness;
        dib.m_contrast = c.contrast;
        dib.m_gamma = c.gamma;
        QImage canvas(8, 8, QImage::Format_RGB32);
        canvas.fill(Qt::black);
        {
            // The painter's scope ends before the canvas is read, so drawing is finished by then.
            // The target covers 2 to 5 in both directions: (3, 3) lies inside it and (0, 0) must
            // stay black.
            QPainter painter(&canvas);
            ASSERT_TRUE(dib.Draw(painter, QRect(2, 2, 4, 4), nullptr, 0));
        }
        EXPECT_EQ(qRed(canvas.pixel(3, 3)), c.expected) << c.brightness << " " << c.contrast << " " << c.gamma;
        EXPECT_EQ(canvas.pixel(0, 0), qRgb(0, 0, 0));
    }
}

// CMYK JPEGs, with Adobe's inverted ink or with plain ink, look like the picture.
TEST_F(DIBTest, CmykJpegsLookLikeThePicture)
{
    // Going through ink colours and JPEG shifts the values a little, so each channel may differ by
    // up to 39.
    auto near = [](QRgb a, QRgb b) {
        return std::abs(qRed(a) - qRed(b)) < 40 && std::abs(qGreen(a) - qGreen(b)) < 40 && std::abs(qBlue(a) - qBlue(b)) < 40;
    };
    for (bool adobe : {true, false}) {
        SCOPED_TRACE(adobe ? "Adobe" : "plain");
        const QString path = WriteRaw(adobe ? "adobe.jpg" : "plain.jpg", CmykJpeg(Picture(64, 48), adobe));
        DIB thumb, full;
        ASSERT_TRUE(thumb.LoadThumbnail(path, 32, 32)) << g_imageErrorText.toStdString();
        ASSERT_TRUE(full.Load(path, 0)) << g_imageErrorText.toStdString();
        EXPECT_EQ(full.GetBitsPerPixel(), 24);
        for (DIB* dib : {&thumb, &full}) {
            // Positions are fractions of the size because the thumbnail and the full image differ;
            // a quarter and three quarters across lie in the middle of the red and blue halves.
            const int w = dib->GetWidth(), h = dib->GetHeight();
            EXPECT_PRED2(near, PixelAt(*dib, w / 4, h / 2), qRgb(255, 0, 0));
            EXPECT_PRED2(near, PixelAt(*dib, 3 * w / 4, h / 2), qRgb(0, 0, 255));
        }
    }
}

// A small file of a huge picture is refused before its pixels are decoded, with the image
// error text; a decode stops when the progress handler says so (Esc in the program).
TEST_F(DIBTest, ImageBudgetAndStoppedReads)
{
    // 29000 * 13000 is 377 million pixels, over a gigabyte at 24 bits, so the size has to be
    // refused by both ways of loading.
    const QString huge = WriteRaw("huge.png", HugePng(29000, 13000));
    DIB dib;
    EXPECT_FALSE(dib.LoadThumbnail(huge, 128, 128));
    EXPECT_EQ(g_imageErrorText, platform::framework::ResourceManager::Instance().String(ImageErrorStringId(img::kErrTooLarge)));
    EXPECT_FALSE(dib.Load(huge, 0));
    EXPECT_EQ(g_imageErrorText, platform::framework::ResourceManager::Instance().String(ImageErrorStringId(img::kErrTooLarge)));

    const QString photo = Write("photo.jpg", Picture(640, 480), img::kFormatJpeg);
    int calls = 0;
    bool stop = true;
    // Returning true stops the work. With stop set, the first call ends the read, hence exactly
    // one call; with it cleared, the read finishes after several.
    img::SetProgressHandler([&] { ++calls; return stop; }, 0);
    const QString stopped = platform::framework::ResourceManager::Instance().String(ImageErrorStringId(img::kErrCancelled));
    EXPECT_FALSE(dib.LoadThumbnail(photo, 640, 480));
    EXPECT_EQ(g_imageErrorText, stopped);
    EXPECT_EQ(calls, 1);
    stop = false;
    ASSERT_TRUE(dib.LoadThumbnail(photo, 640, 480));
    EXPECT_GT(calls, 1);
    // A scaling stops too, and leaves the image as it was.
    stop = true;
    EXPECT_FALSE(dib.Resize(64, 48, true));
    EXPECT_EQ(g_imageErrorText, stopped);
    EXPECT_EQ(dib.GetWidth(), 640);
    // The handler refers to this test's local variables, so it must be removed before they go out
    // of scope.
    img::SetProgressHandler({});
    // Guards the comparisons above: if the text were missing, they would only have matched empty
    // with empty.
    EXPECT_FALSE(stopped.isEmpty());
}
