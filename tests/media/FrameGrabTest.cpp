#include "media/DIB.h"
#include "media/FrameGrab.h"
#include "media/ImageError.h"
#include "media/MciHelpers.h"
#include "media/MediaBar.h"
#include "media/MediaSettings.h"
#include "platform/media/Player.h"
#include "tests/media/PlaybackTestSupport.h"

#include <QApplication>
#include <QTest>
#include <QTimer>
#include <QWidget>

#include <functional>

using kes::test::FrameColour;
using kes::test::Near;

namespace {

class FrameGrabTest : public kes::test::PlaybackTest {
protected:
    static QColor Centre(DIB& dib)
    {
        const QImage image = dib.CreateScaledBitmap(dib.GetWidth(), dib.GetHeight());
        return image.pixelColor(image.width() / 2, image.height() / 2);
    }
    // Runs `action` on the frame-grab dialog once it is up.
    static void WhenUp(std::function<void(CFrameGrabDlg&)> action)
    {
        auto* timer = new QTimer;
        QObject::connect(timer, &QTimer::timeout, [timer, action] {
            auto* dialog = dynamic_cast<CFrameGrabDlg*>(QApplication::activeModalWidget());
            if (!dialog || !dialog->isVisible())
                return;
            timer->stop();
            timer->deleteLater();
            action(*dialog);
        });
        timer->start(20);
    }
};

}  // namespace

// The movie is doubled when twice its size fits, made smaller when it does not fit, centred.
TEST(FrameGrabFitTest, FitMovie)
{
    const struct {
        QSize source, area;
        QRect fit;
    } cases[] = {
        {{160, 120}, {400, 300}, {40, 30, 320, 240}},
        {{400, 300}, {400, 300}, {0, 0, 400, 300}},
        {{800, 300}, {400, 300}, {0, 75, 400, 150}},
        {{100, 400}, {400, 300}, {162, 0, 75, 300}},
        {{201, 100}, {400, 300}, {99, 100, 201, 100}},
        {{0, 0}, {400, 300}, {199, 149, 2, 2}},
    };
    for (const auto& c : cases)
        EXPECT_EQ(CFrameGrabDlg::FitMovie(c.source, c.area), c.fit) << c.source.width() << "x" << c.source.height();
}

// The picture at the bar's position becomes the target, at twice the size it is shown at.
TEST_F(FrameGrabTest, TakesTheFrameOnShow)
{
    DIB target;
    CFrameGrabDlg dialog(nullptr, m_movie, target);
    WhenUp([](CFrameGrabDlg& d) {
        ASSERT_NE(d.m_pBar, nullptr);
        EXPECT_EQ(d.m_rcDest.size(), QSize(320, 240));
        for (int i = 0; i < 3; ++i)
            d.m_pBar->DoAction(CMediaBar::PART_FORWARD);
        d.OnOK();
    });
    EXPECT_EQ(dialog.DoModal(), DIB::GRAB_OK);
    EXPECT_EQ(target.GetWidth(), 640);
    EXPECT_EQ(target.GetHeight(), 480);
    EXPECT_TRUE(Near(Centre(target), FrameColour(3))) << Centre(target).name().toStdString();
    EXPECT_EQ(MciDevice(m_movie), nullptr);   // closed with the dialog
}

TEST_F(FrameGrabTest, CancelAndUnplayable)
{
    DIB target;
    {
        CFrameGrabDlg dialog(nullptr, m_movie, target);
        WhenUp([](CFrameGrabDlg& d) { d.OnCancel(); });
        EXPECT_EQ(dialog.DoModal(), DIB::GRAB_CANCELLED);
    }
    EXPECT_TRUE(target.IsEmpty());
    CFrameGrabDlg junk(nullptr, Junk(QStringLiteral("junk.avi")), target);
    EXPECT_EQ(junk.DoModal(), DIB::GRAB_CANNOT_PLAY);
    EXPECT_TRUE(target.IsEmpty());
}

// Movie thumbnails through the image object: the dialog, or with fast grabbing no window at
// all; a movie that cannot play falls through to the image readers.
TEST_F(FrameGrabTest, MovieThumbnails)
{
    InstallFrameGrabber();
    {
        CFastFrameGrabScope fast;
        auto* watch = new QTimer;   // fails the test if any dialog comes up
        QObject::connect(watch, &QTimer::timeout, [] {
            if (QWidget* modal = QApplication::activeModalWidget()) {
                ADD_FAILURE() << "a dialog came up";
                modal->close();
            }
        });
        watch->start(10);
        DIB thumb;
        ASSERT_TRUE(thumb.LoadThumbnail(m_movie, 128, 128)) << g_imageErrorText.toStdString();
        EXPECT_EQ(thumb.GetWidth(), 128);
        EXPECT_EQ(thumb.GetHeight(), 96);
        EXPECT_TRUE(Near(Centre(thumb), FrameColour(0)));
        EXPECT_FALSE(thumb.LoadThumbnail(Junk(QStringLiteral("junk.avi")), 128, 128));
        delete watch;
    }
    EXPECT_FALSE(IsFastFrameGrab());

    WhenUp([](CFrameGrabDlg& d) {
        d.m_pBar->DoAction(CMediaBar::PART_FORWARD);
        d.OnOK();
    });
    DIB thumb;
    ASSERT_TRUE(thumb.LoadThumbnail(m_movie, 128, 128));
    EXPECT_EQ(thumb.GetWidth(), 128);
    EXPECT_TRUE(Near(Centre(thumb), FrameColour(1)));
    EXPECT_EQ(m_app.m_nModalDepth, 0);

    WhenUp([](CFrameGrabDlg& d) { d.OnCancel(); });
    EXPECT_FALSE(thumb.LoadThumbnail(m_movie, 128, 128));
    EXPECT_FALSE(g_imageErrorText.isEmpty());
}
