#include "platform/framework/Messages.h"
#include "platform/media/Player.h"
#include "tests/platform/media/MovieFixture.h"

#include <gtest/gtest.h>

#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QPainter>
#include <QTemporaryDir>
#include <QTest>
#include <QWidget>

#include <algorithm>
#include <vector>

using namespace platform::media;
using kes::test::FrameColour;
using kes::test::Near;

namespace {

// Collects the completion notices posted to it.
class NoticeSink : public QObject {
public:
    std::vector<platform::framework::WPARAM> notices;

protected:
    bool event(QEvent* e) override
    {
        if (e->type() != platform::framework::MessageEvent::EventType())
            return QObject::event(e);
        auto* m = static_cast<platform::framework::MessageEvent*>(e);
        if (m->m_message == MM_MCINOTIFY)
            notices.push_back(m->m_wParam);
        return true;
    }
};

class PlayerTest : public ::testing::Test {
protected:
    void SetUp() override
    {
        ASSERT_TRUE(m_dir.isValid());
        m_movie = m_dir.filePath(QStringLiteral("clip one.avi"));
        m_sound = m_dir.filePath(QStringLiteral("tone.wav"));
        ASSERT_TRUE(kes::test::WriteStandardMovie(m_movie));
        ASSERT_TRUE(kes::test::WriteTestWav(m_sound, 400));
        m_window.resize(400, 300);
    }
    QColor Shown(Player& p)
    {
        const QImage frame = p.CurrentFrame();
        return frame.isNull() ? QColor() : frame.pixelColor(frame.width() / 2, frame.height() / 2);
    }
    // The standard movie's frame on show, -1 for none.
    int FrameShown(Player& p)
    {
        const QColor shown = Shown(p);
        for (int i = 0; i < 10; ++i)
            if (shown.isValid() && Near(shown, FrameColour(i)))
                return i;
        return -1;
    }
    QTemporaryDir m_dir;
    QString m_movie, m_sound;
    QWidget m_window;
    NoticeSink m_sink;
};

}  // namespace

// A movie and a sound each play to their end notice; the position is then the length.
TEST_F(PlayerTest, PlaysToTheEndNotice)
{
    for (const QString& path : {m_movie, m_sound}) {
        SCOPED_TRACE(path.toStdString());
        m_sink.notices.clear();
        Player p;
        ASSERT_EQ(p.Open(path, &m_window, &m_sink), kPlayerOk);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sink.notices.empty(); }, 2000));
        EXPECT_EQ(m_sink.notices.back(), MCI_NOTIFY_SUCCESSFUL);   // the open's own notice
        m_sink.notices.clear();
        EXPECT_EQ(p.Mode(), PlayMode::Stopped);
        EXPECT_GT(p.Length(), 300);
        ASSERT_EQ(p.Play(false, false, &m_sink), kPlayerOk);
        EXPECT_EQ(p.Mode(), PlayMode::Playing);
        ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sink.notices.empty(); }, 8000));
        EXPECT_EQ(m_sink.notices, std::vector<platform::framework::WPARAM>{MCI_NOTIFY_SUCCESSFUL});
        EXPECT_EQ(p.Mode(), PlayMode::Stopped);
        EXPECT_EQ(p.Position(), p.Length());
    }
}

// Facts of an open movie and a sound; the pictures go to a child window at the destination.
TEST_F(PlayerTest, SizesAndDestination)
{
    Player movie;
    ASSERT_EQ(movie.Open(m_movie, &m_window), kPlayerOk);
    EXPECT_TRUE(movie.HasVideo());
    EXPECT_EQ(movie.Source(), QRect(0, 0, 160, 120));
    EXPECT_EQ(movie.Destination(), QRect(0, 0, 160, 120));
    EXPECT_NEAR(movie.FrameDuration(), 100.0, 0.01);
    EXPECT_EQ(movie.SetDestination(QRect(40, 30, 320, 240)), kPlayerOk);
    EXPECT_EQ(movie.SetDestination(QRect(40, 30, 0, 240)), kErrOutOfRange);
    const auto children = m_window.findChildren<QWidget*>();
    ASSERT_EQ(children.size(), 1);
    EXPECT_EQ(children[0]->geometry(), QRect(40, 30, 320, 240));

    QImage canvas(100, 100, QImage::Format_RGB32);
    canvas.fill(Qt::black);
    {
        QPainter painter(&canvas);
        EXPECT_TRUE(movie.PaintFrame(painter, QRect(0, 0, 100, 100)));
    }
    EXPECT_TRUE(Near(canvas.pixelColor(50, 50), FrameColour(0)));

    Player sound;
    ASSERT_EQ(sound.Open(m_sound, &m_window), kPlayerOk);
    EXPECT_FALSE(sound.HasVideo());
    EXPECT_EQ(m_window.findChildren<QWidget*>().size(), 1);   // no picture window for a sound
    EXPECT_EQ(sound.Step(1), kErrUnsupported);
    movie.Close();
    EXPECT_TRUE(m_window.findChildren<QWidget*>().isEmpty());
}

// Frame steps and seeks show the picture of the new place and stop at either end.
TEST_F(PlayerTest, StepsAndSeeks)
{
    Player p;
    ASSERT_EQ(p.Open(m_movie, &m_window), kPlayerOk);
    EXPECT_TRUE(Near(Shown(p), FrameColour(0)));
    const struct {
        bool seek;
        long long value;   // frames to step, or the place to seek
        long long position;
        int frame;
    } steps[] = {
        {false, 1, 100, 1}, {false, 2, 300, 3}, {false, -1, 200, 2}, {false, -5, 0, 0},
        {true, 650, 650, 6}, {true, 900, 900, 9}, {false, 1, 900, 9}, {true, -10, 0, 0},
    };
    for (const auto& s : steps) {
        SCOPED_TRACE(testing::Message() << (s.seek ? "seek " : "step ") << s.value);
        ASSERT_EQ(s.seek ? p.Seek(s.value) : p.Step(static_cast<int>(s.value)), kPlayerOk);
        EXPECT_EQ(p.Position(), s.position);
        EXPECT_TRUE(Near(Shown(p), FrameColour(s.frame))) << Shown(p).name().toStdString();
    }
}

// Stopping keeps the position and the picture and aborts the notice; reverse play shows the
// pictures from the end back to the first one.
TEST_F(PlayerTest, StopAndReverse)
{
    Player p;
    ASSERT_EQ(p.Open(m_movie, &m_window), kPlayerOk);
    ASSERT_EQ(p.Play(false, false, &m_sink), kPlayerOk);
    QTest::qWait(350);
    ASSERT_EQ(p.Stop(), kPlayerOk);
    const long long at = p.Position();
    EXPECT_GT(at, 0);
    EXPECT_LT(at, p.Length());
    EXPECT_EQ(p.Mode(), PlayMode::Stopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sink.notices.empty(); }, 2000));
    EXPECT_EQ(m_sink.notices.back(), MCI_NOTIFY_ABORTED);
    QTest::qWait(300);
    EXPECT_EQ(p.Position(), at);
    const int stoppedOn = FrameShown(p);
    EXPECT_EQ(stoppedOn, at / 100);   // the picture of the kept position, not the next one

    // Backwards from the end: the frames on show while it runs, in order.
    m_sink.notices.clear();
    QElapsedTimer clock;
    clock.start();
    ASSERT_EQ(p.Play(true, true, &m_sink), kPlayerOk);
    std::vector<int> frames;   // after the picture of the stop
    std::vector<long long> positions;
    ASSERT_TRUE(QTest::qWaitFor([&] {
        if (p.Mode() == PlayMode::Playing) {
            positions.push_back(p.Position());
            const int f = FrameShown(p);
            if (f >= 0 && (frames.empty() ? f != stoppedOn : frames.back() != f))
                frames.push_back(f);
        }
        return !m_sink.notices.empty();
    }, 8000));
    EXPECT_EQ(m_sink.notices.back(), MCI_NOTIFY_SUCCESSFUL);
    EXPECT_GE(clock.elapsed(), 500);   // played through, not jumped to the start
    ASSERT_GE(frames.size(), 3u);
    EXPECT_GE(frames.front(), 6);
    EXPECT_TRUE(std::is_sorted(frames.rbegin(), frames.rend())) << testing::PrintToString(frames);
    EXPECT_TRUE(std::is_sorted(positions.rbegin(), positions.rend()));
    EXPECT_EQ(FrameShown(p), 0);
    EXPECT_EQ(p.Position(), 0);

    // At the start nothing is left to play backwards: the notice comes at once.
    m_sink.notices.clear();
    ASSERT_EQ(p.Play(false, true, &m_sink), kPlayerOk);
    EXPECT_EQ(p.Mode(), PlayMode::Stopped);
    ASSERT_TRUE(QTest::qWaitFor([&] { return !m_sink.notices.empty(); }, 1000));
    EXPECT_EQ(m_sink.notices.back(), MCI_NOTIFY_SUCCESSFUL);
}

TEST_F(PlayerTest, OpenFailures)
{
    const QString text = m_dir.filePath(QStringLiteral("not a movie.avi"));
    QFile f(text);
    ASSERT_TRUE(f.open(QIODevice::WriteOnly));
    f.write("just some words, not a movie at all");
    f.close();

    Player p;
    EXPECT_EQ(p.Open(m_dir.filePath(QStringLiteral("missing.avi")), &m_window), kErrFileNotFound);
    EXPECT_EQ(p.Open(m_dir.path(), &m_window), kErrFileNotFound);
    EXPECT_EQ(p.Open(text, &m_window), kErrCannotOpen);
    EXPECT_FALSE(p.IsOpen());
    EXPECT_EQ(p.Play(), kErrNotOpen);
    EXPECT_EQ(p.Seek(0), kErrNotOpen);
    EXPECT_EQ(p.Mode(), PlayMode::NotReady);
    ASSERT_EQ(p.Open(m_movie, nullptr), kPlayerOk);
    EXPECT_EQ(p.Open(m_movie, nullptr), kErrDeviceOpen);
    EXPECT_FALSE(ErrorDescription(kErrCannotOpen).isEmpty());
    EXPECT_TRUE(ErrorDescription(0).isEmpty());
}
