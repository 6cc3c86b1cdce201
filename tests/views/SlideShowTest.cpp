// The slide show run offscreen over a small collection: the order and the end, the timer's
// intervals, movies, keys, a file that cannot be read, and closing the document mid-show.

#include "tests/document/DocumentTestSupport.h"
#include "tests/platform/media/MovieFixture.h"
#include "tests/views/PrintTestSupport.h"
#include "tests/views/SettingsFolderTest.h"

#include "app/KesApp.h"
#include "media/DIB.h"
#include "views/SlideShowFrame.h"

#include <QCoreApplication>
#include <QElapsedTimer>
#include <QFile>
#include <QImage>
#include <QKeyEvent>
#include <QTimer>
#include <QToolBar>

using namespace kes::test;

namespace {

const QString kSettings = QStringLiteral("Settings");

class SlideShowTest : public SettingsFolderTest {
protected:
    void SetUp() override
    {
        SettingsFolderTest::SetUp();
        theApp.LoadSharedResources();
        Set("SlideShowDelay", 0);
    }
    static void Set(const char* name, int value) { theApp.WriteProfileInt(kSettings, QString::fromLatin1(name), value); }
    QString Picture(const QString& name, QColor colour, QSize size = QSize(40, 30))
    {
        QImage image(size, QImage::Format_RGB32);
        image.fill(colour);
        const QString path = m_dir.filePath(name);
        EXPECT_TRUE(image.save(path));
        return path;
    }
    bool MakeCollection(const QStringList& files)
    {
        m_doc = Open(CreateCollection(Engine::SQLite));
        return m_doc && m_doc->AddFileList(files, false, false, false, 0) == files.size();
    }
    // Runs the show, calling `watch` every few milliseconds while it runs; the positions it
    // went through, each once per change.
    std::vector<int> RunShow(CSlideShowFrame& show, int& result, const std::function<void(CSlideShowFrame&, const std::vector<int>&)>& watch = {})
    {
        std::vector<int> seen;
        QTimer poll;
        poll.setInterval(2);
        QObject::connect(&poll, &QTimer::timeout, [&] {
            if (seen.empty() || seen.back() != show.Position())
                seen.push_back(show.Position());
            if (watch)
                watch(show, seen);
        });
        poll.start();
        QElapsedTimer limit;
        limit.start();
        QTimer guard;
        QObject::connect(&guard, &QTimer::timeout, [&] {
            if (limit.elapsed() > 15000)
                show.EndModalLoop(-7);
        });
        guard.start(100);
        result = show.Run();
        return seen;
    }
    static void Key(QWidget* w, QEvent::Type type, int key)
    {
        QKeyEvent e(type, key, Qt::NoModifier);
        QCoreApplication::sendEvent(w, &e);
    }

    CKesDoc* m_doc = nullptr;
};

TEST_F(SlideShowTest, NoRecordsSaysSoAndDoesNotStart)
{
    ASSERT_TRUE(MakeCollection({}));
    CSlideShowFrame show(m_doc);
    EXPECT_EQ(show.Run(), 0);
    ASSERT_EQ(m_boxes.size(), 1u);
    EXPECT_EQ(BoxTexts().value(0), LoadKesString(IDS_SLIDESHOW_NO_RECORDS));
    EXPECT_FALSE(show.isVisible());
}

// Without "SlideShowLoop" the show ends after the last slide; with it, it starts again.
TEST_F(SlideShowTest, RunsInListOrderAndEndsOrLoops)
{
    ASSERT_TRUE(MakeCollection({Picture("a.png", Qt::red), Picture("b.png", Qt::green), Picture("c.png", Qt::blue)}));
    for (const int loop : {0, 1}) {
        SCOPED_TRACE(loop);
        Set("SlideShowLoop", loop);
        CSlideShowFrame show(m_doc);
        int result = 0;
        const std::vector<int> seen = RunShow(show, result, [](CSlideShowFrame& s, const std::vector<int>& seen) {
            EXPECT_TRUE(s.TimerInterval() == 0 || s.TimerInterval() == 33) << s.TimerInterval();
            EXPECT_TRUE(s.isVisible());
            if (seen.size() == 5)
                s.EndModalLoop(2);
        });
        EXPECT_EQ(result, loop ? 2 : 1);
        EXPECT_EQ(seen, (loop ? std::vector<int>{0, 1, 2, 0, 1} : std::vector<int>{0, 1, 2}));
        EXPECT_FALSE(show.isVisible());
    }
}

// A JPEG larger than the screen is read only as large as it is shown.
TEST_F(SlideShowTest, LargeJpegsAreDecodedAtScreenSize)
{
    QImage big(3200, 2400, QImage::Format_RGB32);
    big.fill(Qt::darkCyan);
    const QString path = m_dir.filePath(QStringLiteral("big.jpg"));
    ASSERT_TRUE(big.save(path, "JPEG", 90));
    ASSERT_TRUE(MakeCollection({path}));
    CSlideShowFrame show(m_doc);
    show.setGeometry(0, 0, 800, 600);
    show.OnFirst();
    show.StopTimer();
    ASSERT_TRUE(show.Image());
    EXPECT_GE(show.Image()->GetWidth(), 800);
    EXPECT_LT(show.Image()->GetWidth(), 3200);
    theApp.WriteProfileInt(kSettings, QStringLiteral("SlideShowSmall"), 0);   // shown at full size
    show.OnFirst();
    show.StopTimer();
    EXPECT_EQ(show.Image()->GetWidth(), 3200);
}

TEST_F(SlideShowTest, IntervalsFollowTheDelayAndTheSlide)
{
    const QString gone = Picture("gone.png", Qt::red);
    ASSERT_TRUE(MakeCollection({Picture("a.png", Qt::red), gone}));
    Set("SlideShowDelay", 7);
    CSlideShowFrame show(m_doc);
    int result = 0, steps = 0;
    ASSERT_TRUE(QFile::remove(gone));
    m_doc->DropCacheEntry(-1);
    RunShow(show, result, [&](CSlideShowFrame& s, const std::vector<int>&) {
        if (steps == 0) {
            EXPECT_EQ(s.Position(), 0);
            EXPECT_EQ(s.TimerInterval(), 7000);
            s.OnNext();   // a step command starts the timer again
            ++steps;
        } else if (steps == 1) {
            // The file is gone: its stored thumbnail stands in, a copy of the cache's.
            EXPECT_EQ(s.Position(), 1);
            EXPECT_TRUE(s.IsThumbnailShown());
            EXPECT_FALSE(s.IsFailed());
            EXPECT_EQ(s.TimerInterval(), 7000);
            m_doc->DropCacheEntry(-1);
            ASSERT_TRUE(s.Image());
            EXPECT_GT(s.Image()->GetWidth(), 0);
            s.grab();   // paints the copy, with the cache emptied
            s.OnPause();
            EXPECT_TRUE(s.IsPaused());
            EXPECT_EQ(s.TimerInterval(), 0);
            s.OnPause();
            EXPECT_EQ(s.TimerInterval(), 7000);
            ++steps;
            s.EndModalLoop(3);
        }
    });
    EXPECT_EQ(result, 3);
    EXPECT_EQ(steps, 2);
}

// A slide whose file and thumbnail cannot be had shows its reason for 4 seconds.
TEST_F(SlideShowTest, ASlideThatFailsWaitsWithItsReason)
{
    const QString gone = Picture("gone.png", Qt::red);
    ASSERT_TRUE(MakeCollection({gone}));
    ASSERT_TRUE(QFile::remove(gone));
    Exec(m_doc, QStringLiteral("DELETE FROM KesThum"));
    m_doc->DropCacheEntry(-1);
    CSlideShowFrame show(m_doc);
    int result = 0;
    RunShow(show, result, [](CSlideShowFrame& s, const std::vector<int>&) {
        EXPECT_TRUE(s.IsFailed());
        EXPECT_FALSE(s.Message().isEmpty());
        EXPECT_EQ(s.TimerInterval(), 4000);
        s.EndModalLoop(4);
    });
    EXPECT_EQ(result, 4);
}

TEST_F(SlideShowTest, AMovieSlideAdvancesWhenTheMovieEnds)
{
    const QString movie = m_dir.filePath(QStringLiteral("clip.avi"));
    ASSERT_TRUE(WriteStandardMovie(movie));
    ASSERT_TRUE(MakeCollection({movie, Picture("a.png", Qt::red)}));
    Set("SlideShowLoop", 0);
    CSlideShowFrame show(m_doc);
    int result = 0;
    bool sawMovie = false;
    const std::vector<int> seen = RunShow(show, result, [&](CSlideShowFrame& s, const std::vector<int>&) {
        // (The poll also runs while the movie opens.)
        if (s.Position() == 0 && s.IsMovie() && s.TimerInterval() == 500) {
            EXPECT_FALSE(s.IsFailed()) << s.Message().toStdString();
            sawMovie = true;
        }
    });
    EXPECT_TRUE(sawMovie);
    EXPECT_EQ(result, 1);
    EXPECT_EQ(seen, (std::vector<int>{0, 1}));
}

// Keys step through the show; Space ends it when let go, not when pressed.
TEST_F(SlideShowTest, KeysStepAndEndOnRelease)
{
    ASSERT_TRUE(MakeCollection({Picture("a.png", Qt::red), Picture("b.png", Qt::green), Picture("c.png", Qt::blue)}));
    Set("SlideShowDelay", 60);
    CSlideShowFrame show(m_doc);
    int result = 0, step = 0;
    RunShow(show, result, [&](CSlideShowFrame& s, const std::vector<int>&) {
        const struct {
            int key;
            int position;
        } keys[] = {{Qt::Key_PageDown, 1}, {Qt::Key_End, 2}, {Qt::Key_PageDown, 0}, {Qt::Key_PageUp, 2}, {Qt::Key_Home, 0}};
        if (step < int(std::size(keys))) {
            Key(&s, QEvent::KeyPress, keys[step].key);
            EXPECT_EQ(s.Position(), keys[step].position) << step;
            ++step;
            return;
        }
        if (step == int(std::size(keys))) {
            // Enter hides the tool bar of six buttons; its state is kept for the next show.
            ASSERT_TRUE(s.ToolBar());
            EXPECT_EQ(s.ToolBar()->actions().size(), 6);
            EXPECT_TRUE(s.ToolBar()->isVisible());
            Key(&s, QEvent::KeyPress, Qt::Key_Return);
            EXPECT_FALSE(s.ToolBar()->isVisible());
            Key(&s, QEvent::KeyPress, Qt::Key_Space);
            EXPECT_TRUE(s.IsRunning());
            ++step;
            Key(&s, QEvent::KeyRelease, Qt::Key_Space);
        }
    });
    EXPECT_EQ(result, 1);
    EXPECT_EQ(step, 6);
    EXPECT_EQ(theApp.GetProfileInt(QStringLiteral("SlideShow"), QStringLiteral("Visible"), -1), 0);
}

// Closing the document ends the show first.
TEST_F(SlideShowTest, ClosingTheDocumentEndsTheShow)
{
    ASSERT_TRUE(MakeCollection({Picture("a.png", Qt::red), Picture("b.png", Qt::green)}));
    Set("SlideShowDelay", 60);
    CSlideShowFrame show(m_doc);
    int result = 0;
    bool closed = false;
    RunShow(show, result, [&](CSlideShowFrame&, const std::vector<int>&) {
        if (!closed) {
            closed = true;
            m_doc->OnCloseDocument();
        }
    });
    m_doc = nullptr;
    EXPECT_EQ(result, 0);
    EXPECT_FALSE(show.isVisible());
}

}  // namespace
