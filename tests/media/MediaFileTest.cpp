/*
 * Checks how media files are sorted by extension and what is reported about their size, depth and
 * format. Most tests write a small file into a temporary folder, ask GetMediaFileInfo about it and
 * compare the outputs. Settings and the last error text are shared by the whole program, so the
 * fixture resets the settings before each test, and error texts are read right after the call that
 * sets them.
 */
#include "media/DIB.h"
#include "media/ImageError.h"
#include "media/MediaFile.h"
#include "media/MediaSettings.h"
#include "media/PictureFile.h"
#include "platform/framework/ResourceManager.h"
#include "platform/imaging/Imaging.h"
#include "tests/media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QProcess>
#include <QStandardPaths>
#include <QTemporaryDir>

#include <sys/stat.h>

using namespace kes::test;
namespace img = platform::imaging;

namespace {
class MediaFileTest : public ::testing::Test {
protected:
    // The resource bundle supplies the error texts compared below. The settings are reset because
    // the Photo CD test changes them. A failed assertion here keeps the test body from running.
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        ASSERT_EQ(platform::framework::ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_BUILD_RESOURCE_DIR)), 0);
        SetMediaSettings(MediaSettings{});
    }
    QTemporaryDir m_dir;
};
}  // namespace

TEST(MediaFileKinds, ByExtension)
{
    // Only the extension of the last path component counts, in any case: "PICS.BMP/notes.txt" is
    // no image. A name that is nothing but an extension, such as ".png", is no image either.
    const struct {
        const char* path;
        bool video, sound, image;
    } cases[] = {
        {"/a/clip.Mov", true, false, false},     {"/a/clip.mov.bak", false, false, false},
        {"/a/clip.avi", true, false, false},     {"/a/x.rnr", true, false, false},
        {"/a/song.WAV", false, true, false},     {"/a/noext", false, false, false},
        {"/a/photo.jpeg", false, false, true},   {"/a/PICS.BMP/notes.txt", false, false, false},
        {"/a/photo.jpg", false, false, true},    {"/a/scan.Tif", false, false, true},
        {"/a/scan.TIFF", false, false, true},    {"/a/x.png-files/a.txt", false, false, false},
        {"/a/x.png.txt", false, false, false},   {"/a/.png", false, false, false},
        {".BMP", false, false, false},           {"x.bmp", false, false, true},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.path);
        EXPECT_EQ(IsVideoFile(c.path), c.video);
        EXPECT_EQ(IsSoundFile(c.path), c.sound);
        EXPECT_EQ(IsImageExtension(c.path), c.image);
    }
}

TEST_F(MediaFileTest, InfoOfImagesSoundsAndUnknownFiles)
{
    const struct {
        const char* name;
        // The format handed to the encoder; formatName is the text expected back. Picture makes
        // 32-bit pixels, yet 24 bits are expected throughout.
        int format;
        int bits;
        const char* formatName;
    } cases[] = {
        {"a.png", img::kFormatPng, 24, "PNG"},   {"b.jpg", img::kFormatJpeg, 24, "JPEG"},
        {"c.bmp", img::kFormatBmp, 24, "BMP RLE or Uncompressed"},
        {"d.tif", img::kFormatTiff, 24, "TIFF"}, {"e.pct", img::kFormatPict, 24, "PICT"},
        {"f.tga", 39, 24, "TARGA"},
    };
    for (const auto& c : cases) {
        SCOPED_TRACE(c.name);
        const QString path = m_dir.filePath(c.name);
        ASSERT_TRUE(WriteImage(path, Picture(90, 60), c.format));
        int w = 0, h = 0, bits = 0;
        QString name;
        ASSERT_TRUE(GetMediaFileInfo(path, w, h, bits, name));
        EXPECT_EQ(w, 90);
        EXPECT_EQ(h, 60);
        EXPECT_EQ(bits, c.bits);
        EXPECT_EQ(name, c.formatName);
    }
    // Nonzero start values show that a sound sets all three numbers to 0.
    int w = 1, h = 1, bits = 1;
    QString name;
    // This file is never created, so success shows that the name alone decides.
    const QString wav = m_dir.filePath("s.wav");
    ASSERT_TRUE(GetMediaFileInfo(wav, w, h, bits, name));   // sounds are not opened at all
    EXPECT_EQ(w + h + bits, 0);
    EXPECT_EQ(name, "SOUND");

    // Named like an image but holding plain text, so the content has to be looked at and refused.
    const QString text = m_dir.filePath("readme.jpg");
    ASSERT_TRUE(WriteBytes(text, "hello"));
    name = "kept";
    EXPECT_FALSE(GetMediaFileInfo(text, w, h, bits, name));
    EXPECT_EQ(g_imageErrorText, "The file is not in an image format that can be read.");
}

// A Photo CD reports the size of the chosen resolution without decoding.
TEST_F(MediaFileTest, PhotoCdSizeFollowsThePageSetting)
{
    const QString path = m_dir.filePath("disc.pcd");
    if (!WriteImage(path, Picture(768, 512), img::kFormatPhotoCd))
        GTEST_SKIP() << "the imaging library writes no Photo CD here";
    // Page 0 gives 192 x 128 and page 4 gives 16 times that on each side, 3072 x 2048. Page 9
    // falls back to 768 x 512.
    for (const auto& [page, w, h] : {std::tuple{4, 3072, 2048}, std::tuple{0, 192, 128}, std::tuple{9, 768, 512}}) {
        MediaSettings s;
        s.pcdPage = page;
        SetMediaSettings(s);
        int width = 0, height = 0, bits = 0;
        QString name;
        ASSERT_TRUE(GetMediaFileInfo(path, width, height, bits, name));
        EXPECT_EQ(width, w);
        EXPECT_EQ(height, h);
        EXPECT_EQ(bits, 24);
        EXPECT_EQ(name, "PHOTO CD");
    }
}

// Movies are measured by their container; one that cannot be read counts as 100 x 100.
TEST_F(MediaFileTest, MovieSize)
{
    int w = 0, h = 0, bits = 0;
    QString name;
    const QString broken = m_dir.filePath("broken.avi");
    ASSERT_TRUE(WriteBytes(broken, "RIFF...."));
    ASSERT_TRUE(GetMediaFileInfo(broken, w, h, bits, name));
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
    EXPECT_EQ(bits, 24);
    EXPECT_EQ(name, "MOVIE");

    const QString ffmpeg = QStandardPaths::findExecutable("ffmpeg");
    // The skip comes after the broken file, so that part is checked even where ffmpeg is absent.
    if (ffmpeg.isEmpty())
        GTEST_SKIP() << "no ffmpeg to make a movie";
    const QString movie = m_dir.filePath("clip.avi");
    QProcess make;
    // 0.4 seconds at 5 frames a second makes a movie of two frames.
    make.start(ffmpeg, {"-v", "quiet", "-f", "lavfi", "-i", "testsrc=size=64x48:rate=5", "-t", "0.4", movie});
    // True even if ffmpeg ends with an error. The size check below catches that, since an
    // unreadable movie reports 100 x 100 and not 64 x 48.
    ASSERT_TRUE(make.waitForFinished(30000));
    ASSERT_TRUE(GetMediaFileInfo(movie, w, h, bits, name));
    EXPECT_EQ(w, 64);
    EXPECT_EQ(h, 48);
}

// A FIFO or a device named like a picture or a movie is refused at once: opening or reading
// it would wait for a writer or never end.
TEST_F(MediaFileTest, OnlyRegularFilesAreOpened)
{
    const QString fifoImage = m_dir.filePath(QStringLiteral("pipe.jpg"));
    const QString fifoMovie = m_dir.filePath(QStringLiteral("pipe.avi"));
    // Nothing ever opens these pipes for writing, so a reader that opened one in the ordinary way
    // would block and the test would not end.
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoImage).constData(), 0600), 0);
    ASSERT_EQ(::mkfifo(QFile::encodeName(fifoMovie).constData(), 0600), 0);
    // The pipe stands for input that never arrives and /dev/zero for input that never ends. Each
    // way into the image readers is tried with both.
    for (const QString& path : {fifoImage, QStringLiteral("/dev/zero")}) {
        SCOPED_TRACE(path.toStdString());
        int w = -1, h = -1, bits = -1;
        QString name;
        EXPECT_FALSE(GetMediaFileInfo(path, w, h, bits, name));
        EXPECT_EQ(img::OpenRegularFile(path), -1);
        CPictureFile picture;
        EXPECT_FALSE(picture.Load(path));
        DIB dib;
        int angle = 0;
        EXPECT_FALSE(dib.LoadFile(path, 1, angle));
        // The text must be exactly the one for a read error, not the one for an unknown format.
        EXPECT_EQ(g_imageErrorText, platform::framework::ResourceManager::Instance().String(ImageErrorStringId(img::kErrRead)));
        EXPECT_FALSE(dib.Load(path, 0));
        EXPECT_FALSE(dib.LoadThumbnail(path, 64, 64));
        EXPECT_FALSE(g_imageErrorText.isEmpty());
    }
    int w = -1, h = -1, bits = -1;
    QString name;
    // Success here matches the broken movie above: the pipe is not measured and gets the same 100
    // x 100.
    ASSERT_TRUE(GetMediaFileInfo(fifoMovie, w, h, bits, name));   // a movie it cannot measure
    EXPECT_EQ(w, 100);
    EXPECT_EQ(h, 100);
}
