#include "media/MciHelpers.h"
#include "media/MediaBar.h"
#include "platform/media/Player.h"
#include "tests/media/PlaybackTestSupport.h"

#include <QFile>
#include <QTest>
#include <QWidget>

namespace pm = platform::media;

namespace {

class MediaBarTest : public kes::test::PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        m_parent.resize(480, 360);
        ASSERT_TRUE(m_bar.Create(&m_parent, 65534));
        h = CMediaBar::GetBarHeight();
    }
    void TearDown() override { m_bar.CloseMedia(); }
    void Open(const QString& path)
    {
        QRect source;
        ASSERT_EQ(MciOpenWindow(path, &m_parent, source), 0);
        m_bar.SetMedia(path, false);
    }
    QWidget m_parent;
    CMediaBar m_bar;
    int h = 0;
};

}  // namespace

// The five parts from left to right; on a narrow bar the track vanishes and step forward
// follows play at once, with step back under play.
TEST_F(MediaBarTest, PartsAndTrack)
{
    EXPECT_GT(h, 0);
    m_bar.setGeometry(0, 0, 400, h);
    const struct {
        int x, part;
    } wide[] = {{0, 1}, {h - 1, 1}, {h, 2}, {2 * h, 3}, {400 - 2 * h - 1, 3}, {400 - 2 * h, 4}, {400 - h, 5}, {399, 5}};
    for (const auto& c : wide)
        EXPECT_EQ(m_bar.PartAt(QPoint(c.x, h / 2)), c.part) << c.x;
    EXPECT_EQ(m_bar.PartAt(QPoint(400, 0)), CMediaBar::PART_NONE);

    m_bar.setGeometry(0, 0, 3 * h, h);
    EXPECT_EQ(m_bar.PartRect(CMediaBar::PART_FORWARD).left(), 2 * h);
    EXPECT_TRUE(m_bar.PartRect(CMediaBar::PART_TRACK).isEmpty());
    EXPECT_EQ(m_bar.PartAt(QPoint(h + 1, 1)), CMediaBar::PART_PLAY);
    EXPECT_EQ(m_bar.PartAt(QPoint(2 * h + 1, 1)), CMediaBar::PART_FORWARD);

    // The seek position of a click: 0 left of the track, the length right of it.
    m_bar.setGeometry(0, 0, 400, h);
    m_bar.m_nLength = 1000;
    m_bar.grab();   // painting sets the track's range
    ASSERT_LT(m_bar.m_nTrackLeft, m_bar.m_nTrackRight);
    EXPECT_EQ(m_bar.SeekPosition(0), 0);
    EXPECT_EQ(m_bar.SeekPosition(m_bar.m_nTrackLeft), 0);
    EXPECT_EQ(m_bar.SeekPosition(399), 1000);
    EXPECT_EQ(m_bar.SeekPosition((m_bar.m_nTrackLeft + m_bar.m_nTrackRight) / 2), 500);
}

// Play, stop, steps, seeks and the end, as the bar shows them.
TEST_F(MediaBarTest, DrivesTheMovie)
{
    m_bar.setGeometry(0, 300, 480, h);
    m_bar.DoAction(CMediaBar::PART_PLAY);   // nothing without a file
    EXPECT_FALSE(m_bar.m_bPlaying);
    Open(m_movie);
    EXPECT_EQ(m_bar.m_nLength, 1000);
    EXPECT_EQ(m_bar.m_nPosition, 0);
    EXPECT_FALSE(m_bar.m_bPlaying);

    m_bar.DoAction(CMediaBar::PART_FORWARD);
    m_bar.DoAction(CMediaBar::PART_FORWARD);
    EXPECT_EQ(m_bar.m_nPosition, 200);
    m_bar.DoAction(CMediaBar::PART_BACK);
    EXPECT_EQ(m_bar.m_nPosition, 100);

    // A click on play plays on from there; a second one stops where it is.
    QTest::mouseClick(&m_bar, Qt::LeftButton, {}, m_bar.PartRect(CMediaBar::PART_PLAY).center());
    EXPECT_TRUE(m_bar.m_bPlaying);
    EXPECT_FALSE(m_bar.m_bPressed);
    QTest::qWait(250);
    m_bar.DoAction(CMediaBar::PART_PLAY);
    EXPECT_FALSE(m_bar.m_bPlaying);
    EXPECT_GE(m_bar.m_nPosition, 100);
    EXPECT_LT(m_bar.m_nPosition, 1000);

    // A seek on the track; play in the last tenth starts again from 0.
    m_bar.grab();
    QTest::mouseClick(&m_bar, Qt::LeftButton, {}, QPoint(m_bar.width() - 2 * h - 1, h / 2));
    EXPECT_GE(m_bar.m_nPosition, 900);
    m_bar.DoAction(CMediaBar::PART_PLAY);
    EXPECT_TRUE(m_bar.m_bPlaying);
    EXPECT_LT(m_bar.m_nPosition, 300);

    // The timer follows the play to its end.
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_bar.m_bPlaying; }, 8000));
    EXPECT_EQ(m_bar.m_nPosition, 1000);

    m_bar.Rewind();
    EXPECT_TRUE(m_bar.m_bPlaying);
    m_bar.CloseMedia();
    EXPECT_EQ(MciDevice(m_movie), nullptr);
    m_bar.UpdateStatus();
    EXPECT_EQ(m_bar.m_nLength, 0);
    EXPECT_FALSE(m_bar.m_bPlaying);
}

// A back-and-forth file turns round at its end and plays backwards.
TEST_F(MediaBarTest, BackAndForth)
{
    const QString rnr = m_dir.filePath(QStringLiteral("turn.RNR"));
    ASSERT_TRUE(QFile::copy(m_movie, rnr));
    Open(rnr);
    EXPECT_TRUE(m_bar.m_bBackAndForth);
    m_bar.DoAction(CMediaBar::PART_PLAY);
    EXPECT_TRUE(m_bar.m_bNotifyPending);
    // Past the end notice it plays again, now backwards.
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_bar.m_bPlaying && m_bar.m_nPosition > 600; }, 8000));
    long last = 0;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        m_bar.UpdateStatus();
        const bool fell = last > 0 && m_bar.m_bPlaying && m_bar.m_nPosition < last - 150;
        last = std::max(last, m_bar.m_nPosition);
        return fell;
    }, 8000));
    m_bar.DoAction(CMediaBar::PART_FORWARD);
    EXPECT_FALSE(m_bar.m_bNotifyPending);
}

// A sound's bar spans its window, centred; a movie's bar sits under the centred movie.
TEST_F(MediaBarTest, Layout)
{
    Open(m_movie);
    m_bar.LayoutMovie(0, 0);
    EXPECT_EQ(MciDevice(m_movie)->Destination(), QRect(160, (360 - 120 - h) / 2, 160, 120));
    EXPECT_EQ(m_bar.geometry(), QRect(160, (360 - 120 - h) / 2 + 120, 160, h));
    m_bar.LayoutMovie(800, 0);
    EXPECT_EQ(MciDevice(m_movie)->Destination().left(), 320);
    m_bar.CloseMedia();

    ASSERT_EQ(MciOpen(m_sound), 0);
    m_bar.SetMedia(m_sound, true);
    m_bar.LayoutMovie(0, 0);
    EXPECT_EQ(m_bar.geometry(), QRect(0, (360 - h) / 2, 480, h));
}
