#include "media/CameraTags.h"
#include "tests/media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QDir>
#include <QProcess>
#include <QRegularExpression>
#include <QStandardPaths>
#include <QTemporaryDir>

using namespace kes::test;

namespace {

constexpr std::uint16_t kAscii = 2, kShort = 3, kLong = 4, kRational = 5, kSRational = 10;

struct Exif {
    std::uint32_t cbppNum = 0, cbppDen = 0;       // CompressedBitsPerPixel; 0/0 = absent
    std::uint32_t shutterNum = 0, shutterDen = 0; // ShutterSpeedValue (signed)
    std::uint32_t apertureNum = 0, apertureDen = 0;
    std::uint16_t shutterType = kSRational;
    const char* date = "2003:07:14 09:30:05";
};

// An IFD0 with a make and the EXIF pointer, then the EXIF directory, as cameras write them.
// Unaligned, the seven-byte make puts every later piece at an odd offset.
QByteArray CameraTiff(const Exif& e, bool big, bool aligned = true)
{
    TiffBuilder t(big, aligned);
    const std::uint32_t make = t.AddBytes(QByteArray("Camera\0", 7));
    const std::uint32_t date = t.AddBytes(QByteArray(e.date, int(qstrlen(e.date)) + 1));
    std::vector<TiffBuilder::Entry> exif;
    exif.push_back({0x9003, kAscii, std::uint32_t(qstrlen(e.date) + 1), date});
    if (e.cbppDen || e.cbppNum)
        exif.push_back({0x9102, kRational, 1, t.AddRational(e.cbppNum, e.cbppDen)});
    if (e.shutterDen || e.shutterNum)
        exif.push_back({0x9201, e.shutterType, 1, t.AddRational(e.shutterNum, e.shutterDen)});
    if (e.apertureDen || e.apertureNum)
        exif.push_back({0x9202, kRational, 1, t.AddRational(e.apertureNum, e.apertureDen)});
    exif.push_back({0xA002, kLong, 1, 640});
    const std::uint32_t exifDir = t.AddDirectory(exif);
    t.SetFirstDirectory(t.AddDirectory({{0x010F, kAscii, 7, make}, {0x0112, kShort, 1, 1}, {0x8769, kLong, 1, exifDir}}));
    return t.Bytes();
}

class CameraTagsTest : public ::testing::Test {
protected:
    QString Write(const QByteArray& bytes)
    {
        const QString path = m_dir.filePath(QStringLiteral("f%1").arg(m_n++));
        EXPECT_TRUE(WriteBytes(path, bytes));
        return path;
    }
    QTemporaryDir m_dir;
    int m_n = 0;
};

}  // namespace

TEST_F(CameraTagsTest, ReadsWhatCamerasWrite)
{
    const struct {
        const char* what;
        Exif exif;
        const char* quality;
        const char* shutter;
        const char* aperture;
    } cases[] = {
        {"whole values", {2, 1, 7, 1, 6, 1}, "NORMAL", "1/125", "F/8"},
        {"clamped", {16, 1, 20, 1, 30, 1}, "HI", "1/2000", "F/38"},
        {"no compression tag", {0, 0, 7, 1, 6, 1}, "HI", "1/125", "F/8"},
        {"basic and fine", {1, 1, 0, 0, 0, 0}, "BASIC", "", ""},
        {"camera fractions", {4, 1, 6965784, 1000000, 4970854, 1000000}, "FINE", "1/125", "F/6.7"},
        {"long exposure (negative)", {5, 2, std::uint32_t(-3), 1, 11, 2}, "NORMAL", "1/8", "F/6.7"},
        {"shutter as unsigned", {2, 1, 9, 1, 8, 1, kRational}, "NORMAL", "1/500", "F/16"},
    };
    for (bool big : {false, true}) {
        for (bool aligned : {true, false}) {
        for (const auto& c : cases) {
            SCOPED_TRACE(testing::Message() << c.what << (big ? " MM" : " II") << (aligned ? "" : " odd offsets"));
            const QByteArray tiff = CameraTiff(c.exif, big, aligned);
            // A TIFF file; a JPEG with the EXIF block first; a JPEG with a JFIF segment first.
            for (const QByteArray& file : {tiff, JpegWithExif(Picture(8, 8), tiff), JpegWithExif(Picture(8, 8), tiff, true)}) {
                ASSERT_EQ(ReadCameraTags(Write(file)), CAMERA_TAGS_FOUND);
                EXPECT_EQ(g_cameraDateTaken, "2003:07:14 09:30:05");
                EXPECT_EQ(g_cameraQuality, c.quality);
                EXPECT_EQ(g_cameraShutter, c.shutter);
                EXPECT_EQ(g_cameraAperture, c.aperture);
            }
        }
        }
    }
}

TEST_F(CameraTagsTest, NoExifAndNoFile)
{
    EXPECT_EQ(ReadCameraTags(Write(OrientationTiff(1))), CAMERA_TAGS_NO_EXIF);
    EXPECT_TRUE(g_cameraDateTaken.isEmpty() && g_cameraQuality.isEmpty() && g_cameraShutter.isEmpty() &&
                g_cameraAperture.isEmpty());
    EXPECT_EQ(ReadCameraTags(Write(Encode(Picture(8, 8), 21))), CAMERA_TAGS_NO_EXIF);
    EXPECT_EQ(ReadCameraTags(Write("")), CAMERA_TAGS_NO_EXIF);
    EXPECT_EQ(ReadCameraTags(m_dir.filePath("missing")), CAMERA_TAGS_NO_FILE);
}

// Broken structures end the walk quietly, keeping what was read before the fault.
TEST_F(CameraTagsTest, MalformedStructuresStopQuietly)
{
    // A zero denominator stops the walk after the date.
    Exif zero{2, 0, 7, 1, 6, 1};
    ASSERT_EQ(ReadCameraTags(Write(CameraTiff(zero, false))), CAMERA_TAGS_FOUND);
    EXPECT_EQ(g_cameraDateTaken, "2003:07:14 09:30:05");
    EXPECT_EQ(g_cameraShutter, "");
    EXPECT_EQ(g_cameraQuality, "HI");

    // Directory chains that point back at themselves or at an earlier directory end.
    for (bool selfLoop : {true, false}) {
        TiffBuilder t(false);
        const std::uint32_t first = t.AddDirectory({{0x0100, kLong, 1, 8}});
        const std::uint32_t second = t.AddDirectory({{0x8769, kLong, 1, first}}, first);
        t.SetFirstDirectory(selfLoop ? first : second);
        if (selfLoop)
            t.Patch32(first + 2 + 12, first);
        EXPECT_EQ(ReadCameraTags(Write(t.Bytes())), selfLoop ? CAMERA_TAGS_NO_EXIF : CAMERA_TAGS_FOUND);
    }

    // Offsets past the end, odd offsets and a wrong pointer type read nothing beyond the file.
    TiffBuilder past(true);
    past.SetFirstDirectory(past.AddDirectory({{0x8769, kLong, 1, 0x7FFFFFF0}}));
    EXPECT_EQ(ReadCameraTags(Write(past.Bytes())), CAMERA_TAGS_FOUND);
    TiffBuilder odd(false);
    odd.SetFirstDirectory(odd.AddDirectory({{0x8769, kLong, 1, 9}}));
    EXPECT_EQ(ReadCameraTags(Write(odd.Bytes())), CAMERA_TAGS_FOUND);
    TiffBuilder type(false);
    type.SetFirstDirectory(type.AddDirectory({{0x8769, kShort, 1, 8}}));
    EXPECT_EQ(ReadCameraTags(Write(type.Bytes())), CAMERA_TAGS_FOUND);
    EXPECT_EQ(ReadCameraTags(Write(OrientationTiff(1).left(12))), CAMERA_TAGS_NO_EXIF);
}

// The EXIF block is found by walking the JPEG's segments, wherever it sits before the image
// data; the walk ends at the image data, at the end of the file and after a bounded number of
// segments.
TEST_F(CameraTagsTest, FindsTheExifSegment)
{
    const QByteArray tiff = CameraTiff(Exif{2, 1, 7, 1, 6, 1}, true, false);
    const QByteArray jfif = JpegWithExif(Picture(8, 8), tiff, true);
    auto segment = [](unsigned char marker, const QByteArray& body) {
        const int length = int(body.size()) + 2;
        return QByteArray("\xFF", 1) + char(marker) + char(length >> 8) + char(length & 0xFF) + body;
    };
    const QByteArray comment = segment(0xFE, "made by hand");
    const QByteArray notExif = segment(0xE1, QByteArray("http://ns.adobe.com/xap/1.0/\0<x/>", 33));

    // More segments before the block, and padding bytes between markers.
    QByteArray more = jfif;
    more.insert(2, comment + notExif + QByteArray("\xFF\xFF", 2));
    ASSERT_EQ(ReadCameraTags(Write(more)), CAMERA_TAGS_FOUND);
    EXPECT_EQ(g_cameraDateTaken, "2003:07:14 09:30:05");
    EXPECT_EQ(g_cameraShutter, "1/125");

    // Too many segments before the block: it is not looked for that far.
    QByteArray far = jfif;
    for (int i = 0; i < 1000; ++i)
        far.insert(2, comment);
    EXPECT_EQ(ReadCameraTags(Write(far)), CAMERA_TAGS_NO_EXIF);

    // Behind the image data an EXIF-like block is no metadata.
    const QByteArray plain = Encode(Picture(8, 8), 21);
    const int scan = int(plain.indexOf("\xFF\xDA"));
    ASSERT_GT(scan, 0);
    QByteArray behind = plain;
    behind.insert(scan + 4, segment(0xE1, QByteArray("Exif\0\0", 6) + tiff));
    EXPECT_EQ(ReadCameraTags(Write(behind)), CAMERA_TAGS_NO_EXIF);

    // A segment whose length runs past the end, and a file cut inside the block: the date
    // lies beyond the end, the pointer was seen.
    QByteArray past = jfif.left(20);
    past.append("\xFF\xE1\xFF\xF0", 4);
    EXPECT_EQ(ReadCameraTags(Write(past)), CAMERA_TAGS_NO_EXIF);
    const int block = int(jfif.indexOf("Exif")) + 6;
    EXPECT_EQ(ReadCameraTags(Write(jfif.left(block + 8))), CAMERA_TAGS_NO_EXIF);
    TiffBuilder t(false);
    const std::uint32_t exif = t.AddDirectory({{0x9003, kAscii, 20, 0}});
    t.SetFirstDirectory(t.AddDirectory({{0x8769, kLong, 1, exif}}));
    const std::uint32_t date = t.AddBytes(QByteArray("2003:07:14 09:30:05", 20));   // last
    t.Patch32(exif + 2 + 8, date);
    const QByteArray cut = JpegWithExif(Picture(8, 8), t.Bytes(), true);
    const int cutAt = int(cut.indexOf("Exif")) + 6 + int(date) + 4;
    ASSERT_EQ(ReadCameraTags(Write(cut.left(cutAt))), CAMERA_TAGS_FOUND);
    EXPECT_EQ(g_cameraDateTaken, "");
    ASSERT_EQ(ReadCameraTags(Write(cut)), CAMERA_TAGS_FOUND);
    EXPECT_EQ(g_cameraDateTaken, "2003:07:14 09:30:05");
}

// A file other programs wrote: the imaging library's JPEG (with its JFIF segment), given a
// date taken and an aperture by exiv2.
TEST_F(CameraTagsTest, ReadsWhatExiv2Writes)
{
    const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
    if (exiv2.isEmpty())
        GTEST_SKIP() << "exiv2 is not installed";
    const QString path = Write(Encode(Picture(16, 16), 21));
    QProcess p;
    p.start(exiv2, {QStringLiteral("-M"), QStringLiteral("set Exif.Photo.DateTimeOriginal 2004:02:29 23:59:58"),
                    QStringLiteral("-M"), QStringLiteral("set Exif.Photo.ApertureValue 6/1"), path});
    ASSERT_TRUE(p.waitForFinished(10000));
    ASSERT_EQ(p.exitCode(), 0) << p.readAllStandardError().toStdString();
    ASSERT_EQ(ReadCameraTags(path), CAMERA_TAGS_FOUND);
    EXPECT_EQ(g_cameraDateTaken, "2004:02:29 23:59:58");
    EXPECT_EQ(g_cameraAperture, "F/8");
}

// Real cameras' EXIF blocks and photos, as a Debian package ships them for its own tests: a
// file's name starts with its date taken ("2006-08-03-16-29-38-…"); for the others exiv2
// tells the date.
TEST_F(CameraTagsTest, RealCameraFilesGiveTheirDates)
{
    const QDir samples(QStringLiteral("/usr/share/gocode/src/github.com/rwcarlsen/goexif/exif/samples"));
    const QStringList files = samples.entryList({QStringLiteral("*.jpg")}, QDir::Files, QDir::Name);
    if (files.isEmpty())
        GTEST_SKIP() << "the sample camera files are not installed";
    const QRegularExpression dated(QStringLiteral("^\\d{4}(-\\d\\d){5}-"));
    for (const QString& name : files) {
        SCOPED_TRACE(name.toStdString());
        QString date;
        if (dated.match(name).hasMatch()) {
            date = name.left(19);
            date[4] = date[7] = date[13] = date[16] = QLatin1Char(':');
            date[10] = QLatin1Char(' ');
        } else {
            const QString exiv2 = QStandardPaths::findExecutable(QStringLiteral("exiv2"));
            if (exiv2.isEmpty())
                continue;
            QProcess p;
            p.start(exiv2, {QStringLiteral("-g"), QStringLiteral("Exif.Photo.DateTimeOriginal"), QStringLiteral("-Pv"),
                            samples.filePath(name)});
            ASSERT_TRUE(p.waitForFinished(10000));
            date = QString::fromLatin1(p.readAllStandardOutput()).trimmed();
        }
        EXPECT_EQ(ReadCameraTags(samples.filePath(name)), CAMERA_TAGS_FOUND);
        EXPECT_EQ(g_cameraDateTaken, date);
    }
    // Its damaged files (huge counts, directory loops, offsets at the largest value) end.
    const QDir corrupt(samples.filePath(QStringLiteral("../corrupt")));
    for (const QString& name : corrupt.entryList({QStringLiteral("*.jpg")}, QDir::Files)) {
        SCOPED_TRACE(name.toStdString());
        const int rc = ReadCameraTags(corrupt.filePath(name));
        EXPECT_TRUE(rc == CAMERA_TAGS_FOUND || rc == CAMERA_TAGS_NO_EXIF);
    }
}
