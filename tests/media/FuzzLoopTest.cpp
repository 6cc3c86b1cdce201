// Random damage to real files must never crash or hang the camera-tag reader or the image
// readers. A bounded loop here; tests/fuzz holds the open-ended libFuzzer target.

#include "media/CameraTags.h"
#include "media/DIB.h"
#include "media/MediaFile.h"
#include "platform/imaging/ErrorStack.h"
#include "platform/imaging/Imaging.h"
#include "tests/media/MediaTestSupport.h"

#include <gtest/gtest.h>

#include <QTemporaryDir>

#include <random>

using namespace kes::test;

// Passes when no call crashes or hangs. The readers' answers are ignored, since a damaged file may
// still load; the one assertion only checks that the file was written.
TEST(FuzzLoop, DamagedFilesAreRefusedSafely)
{
    QTemporaryDir dir;
    TiffBuilder t(false);
    const std::uint32_t r = t.AddRational(7, 1);
    // Both entries point at the same 8-byte rational, so the 20-byte string runs past it into the
    // bytes that follow.
    const std::uint32_t exif = t.AddDirectory({{0x9201, 10, 1, r}, {0x9003, 2, 20, r}});
    t.SetFirstDirectory(t.AddDirectory({{0x0112, 3, 1, 6}, {0x8769, 4, 1, exif}}));
    const QByteArray seeds[] = {
        JpegWithExif(Picture(24, 16), t.Bytes()),
        Encode(Picture(9, 7), platform::imaging::kFormatPng),
        Encode(Picture(9, 7), platform::imaging::kFormatBmp),
        Encode(Picture(9, 7), platform::imaging::kFormatTiff),
        Encode(Picture(9, 7), platform::imaging::kFormatGif),
    };
    // A fixed seed repeats the same damage in each run, so a failing round can be reproduced.
    std::mt19937 random(20240611);
    // Four of the five seeds are not JPEG, so the name often disagrees with the content.
    const QString path = dir.filePath("fuzz.jpg");
    for (int round = 0; round < 400; ++round) {
        QByteArray bytes = seeds[round % std::size(seeds)];
        const int flips = 1 + int(random() % 8);
        for (int i = 0; i < flips; ++i)
            bytes[int(random() % unsigned(bytes.size()))] = char(random());
        // The cut follows the flips because it may leave 0 bytes, and the flips take a remainder
        // by the size.
        if (round % 7 == 0)
            bytes.truncate(int(random() % unsigned(bytes.size())));
        ASSERT_TRUE(WriteBytes(path, bytes));
        ReadCameraTags(path);
        int w, h, bits;
        QString name;
        GetMediaFileInfo(path, w, h, bits, name);
        DIB dib;
        dib.LoadThumbnail(path, 64, 64);
        dib.LoadFromMemory(bytes.constData(), size_t(bytes.size()), 0);
        platform::imaging::ClearErrors();
    }
}
