/*
 * Checks DecodeFrame, which fetches one still picture from a file by time in milliseconds. The
 * first test decodes the ten-frame standard movie and recognises each frame by its solid colour;
 * the second gives paths that must fail, leaving the image null and the error text filled.
 */
#include "platform/media/FrameDecoder.h"
#include "tests/platform/media/MovieFixture.h"

#include <gtest/gtest.h>

#include <QFile>
#include <QTemporaryDir>

using kes::test::FrameColour;
using kes::test::Near;

// The picture shown at a time: the frame that starts at or before it, clamped to the movie.
TEST(FrameDecoderTest, PictureAtAPosition)
{
    QTemporaryDir dir;
    const QString movie = dir.filePath(QStringLiteral("a b.avi"));
    ASSERT_TRUE(kes::test::WriteStandardMovie(movie));
    // Frames last 100 ms each, so 99 still shows frame 0, 250 falls in frame 2, and 60000 lies
    // past the end and stays on frame 9.
    const struct {
        long long at;
        int frame;
    } cases[] = {{-5, 0}, {0, 0}, {99, 0}, {100, 1}, {250, 2}, {999, 9}, {60000, 9}};
    for (const auto& c : cases) {
        SCOPED_TRACE(c.at);
        QImage frame;
        ASSERT_TRUE(platform::media::DecodeFrame(movie, c.at, QSize(), frame));
        EXPECT_EQ(frame.size(), QSize(160, 120));
        EXPECT_TRUE(Near(frame.pixelColor(80, 60), FrameColour(c.frame))) << frame.pixelColor(80, 60).name().toStdString();
    }
    QImage big;
    ASSERT_TRUE(platform::media::DecodeFrame(movie, 300, QSize(640, 480), big));
    EXPECT_EQ(big.size(), QSize(640, 480));
    EXPECT_TRUE(Near(big.pixelColor(5, 5), FrameColour(3)));
}

TEST(FrameDecoderTest, FilesWithoutPictures)
{
    QTemporaryDir dir;
    const QString sound = dir.filePath(QStringLiteral("s.wav"));
    ASSERT_TRUE(kes::test::WriteTestWav(sound, 200));
    const QString junk = dir.filePath(QStringLiteral("j.avi"));
    QFile f(junk);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("RIFF....AVI nonsense");
    f.close();
    // The last path puts FFmpeg's concat: prefix before a file that does exist; it has to fail
    // like the others.
    for (const QString& path : {sound, junk, dir.filePath(QStringLiteral("none.avi")), QStringLiteral("concat:") + sound}) {
        QImage frame;
        QString error;
        EXPECT_FALSE(platform::media::DecodeFrame(path, 0, QSize(), frame, &error)) << path.toStdString();
        EXPECT_TRUE(frame.isNull());
        EXPECT_FALSE(error.isEmpty());
    }
}
