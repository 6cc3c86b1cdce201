/*
 * Tests the MCI-style helpers that turn a path into a device name, build error texts and open or
 * close a file. Open files are known by their path: opening registers one, later calls find it by
 * the same path, and closing removes it. Results are 0 for success or an error code.
 */
#include "media/MciHelpers.h"
#include "platform/media/Player.h"
#include "tests/media/PlaybackTestSupport.h"

#include <QFile>
#include <QWidget>

namespace pm = platform::media;
using MciTestWithFiles = kes::test::PlaybackTest;

TEST(MciTest, DeviceNamesAndBackAndForthFiles)
{
    // Quotes are added only around a path with a space that is not a .mov file, whatever the case
    // of the extension. A path without a space stays as it is.
    const struct {
        const char* path;
        const char* name;
    } names[] = {
        {"/m/my clip.avi", "\"/m/my clip.avi\""},
        {"/m/my clip.MoV", "/m/my clip.MoV"},   // no short forms here: as it is
        {"/m/clip.avi", "/m/clip.avi"},
        {".mov", ".mov"},
        {"a b.mov", "a b.mov"},
    };
    for (const auto& n : names)
        EXPECT_EQ(MciDeviceName(QString::fromUtf8(n.path)), QString::fromUtf8(n.name)) << n.path;
    for (const char* yes : {"a.rnr", "/x/B.RnR", ".rnr"})
        EXPECT_TRUE(IsRnrFile(QString::fromUtf8(yes))) << yes;
    // The dot is required and the extension must end the name, so "arnr" and "a.rnrx" both fail.
    for (const char* no : {"rnr", "a.rnrx", "arnr", ""})
        EXPECT_FALSE(IsRnrFile(QString::fromUtf8(no))) << no;
}

TEST_F(MciTestWithFiles, MciErrorTexts)
{
    // Old text shows that code 0 empties the string.
    QString text = QStringLiteral("old");
    EXPECT_TRUE(MciErrorText(text, 0, QStringLiteral("x")).isEmpty());
    MciErrorText(text, pm::kErrCannotOpen, MciDeviceName(QStringLiteral("/m/a b.avi")));
    EXPECT_EQ(text, QStringLiteral("The movie or sound \"/m/a b.avi\" cannot be played.\n\nReason: ") +
                        pm::ErrorDescription(pm::kErrCannotOpen));
    MciErrorText(text, 9999, QStringLiteral("/m/c.avi"));
    EXPECT_EQ(text, QStringLiteral("The movie or sound /m/c.avi cannot be played.\n\nThe reason is not known."));
}

// A file opens once through the helpers, under its path, until it is closed.
TEST_F(MciTestWithFiles, OpenAndClose)
{
    QWidget window;
    window.resize(320, 240);
    QRect source;
    ASSERT_EQ(MciOpenWindow(m_movie, &window, source), 0);
    // The source is the movie's own size, not that of the 320 x 240 window.
    EXPECT_EQ(source, QRect(0, 0, 160, 120));
    ASSERT_NE(MciDevice(m_movie), nullptr);
    EXPECT_EQ(MciDevice(m_movie)->Window(), &window);
    // A second open is refused without harming the first, which the next line still closes with 0.
    EXPECT_EQ(MciOpenWindow(m_movie, &window, source), pm::kErrDeviceOpen);
    EXPECT_EQ(MciStopClose(m_movie), 0);
    EXPECT_EQ(MciDevice(m_movie), nullptr);
    EXPECT_EQ(MciStopClose(m_movie), pm::kErrNotOpen);

    EXPECT_EQ(MciOpen(m_sound), 0);
    EXPECT_FALSE(MciDevice(m_sound)->HasVideo());
    EXPECT_EQ(MciOpenWindow(m_sound, &window, source), pm::kErrDeviceOpen);
    EXPECT_EQ(MciStopClose(m_sound), 0);

    // A sound has no picture size to give.
    EXPECT_EQ(MciOpenWindow(m_sound, &window, source), 1);
    // The answer is not checked, so the test does not settle whether the refused sound stayed
    // open.
    MciStopClose(m_sound);
    EXPECT_EQ(MciOpenWindow(Junk(QStringLiteral("junk.avi")), &window, source), pm::kErrCannotOpen);
    EXPECT_EQ(MciOpen(m_dir.filePath(QStringLiteral("none.wav"))), pm::kErrFileNotFound);
}
