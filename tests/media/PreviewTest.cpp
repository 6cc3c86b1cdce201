#include "media/DIB.h"
#include "media/PreviewFileDialog.h"
#include "media/PreviewWnd.h"
#include "platform/media/Player.h"
#include "tests/media/MediaTestSupport.h"
#include "tests/media/PlaybackTestSupport.h"

#include <QCheckBox>
#include <QImage>
#include <QPushButton>
#include <QTimer>
#include <QTest>
#include <QWidget>

namespace pm = platform::media;

namespace {

class PreviewTest : public kes::test::PlaybackTest {
protected:
    void SetUp() override
    {
        PlaybackTest::SetUp();
        m_app.m_bDarkBackground = true;
        m_placeholder.resize(304, 304);
        ASSERT_TRUE(m_preview.CreateInPlaceholder(&m_placeholder));
    }
    QWidget m_placeholder;
    CPreviewWnd m_preview;
};

}  // namespace

TEST(PreviewWndTest, ImageDrawSize)
{
    const struct {
        int w, h, box;
        bool dontScaleUp;
        QSize size;
    } cases[] = {
        {1600, 1200, 96, true, {96, 72}}, {1200, 1600, 96, true, {72, 96}},
        {50, 40, 96, true, {50, 40}},     {50, 40, 96, false, {96, 76}},
        {300, 50, 96, true, {300, 50}},   // smaller in one direction: its own size
    };
    for (const auto& c : cases)
        EXPECT_EQ(CPreviewWnd::ImageDrawSize(c.w, c.h, c.box, c.dontScaleUp), c.size) << c.w << "x" << c.h;
}

// An image loads after the window showed its loading picture, and is drawn in the box.
TEST_F(PreviewTest, ImageInTheBox)
{
    EXPECT_EQ(m_preview.m_rcPreview, QRect(2, 2, 300, 300));
    EXPECT_EQ(m_preview.geometry(), QRect(2, 2, 300, 300));
    const QString path = m_dir.filePath(QStringLiteral("big.png"));
    ASSERT_TRUE(kes::test::WriteImage(path, kes::test::Picture(1600, 1200), platform::imaging::kFormatPng));
    m_app.m_nThumbSize = 96;
    m_preview.SetFile(path);
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_LOADING);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_preview.m_nState != CPreviewWnd::STATE_LOADING; }, 3000));
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_SHOWN);
    ASSERT_TRUE(m_preview.m_pImage);
    EXPECT_EQ(m_preview.m_pImage->GetWidth(), 300);   // read into the preview area

    // Drawn at 96 x 72 in the middle, the dark background around it.
    const QImage shot = m_preview.grab().toImage();
    const QRect drawn(102, 114, 96, 72);
    EXPECT_EQ(shot.pixelColor(drawn.left() + 2, drawn.center().y()), QColor(Qt::red));
    EXPECT_EQ(shot.pixelColor(drawn.right() - 2, drawn.center().y()), QColor(Qt::blue));
    EXPECT_EQ(shot.pixelColor(drawn.left() - 2, drawn.center().y()), QColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(shot.pixelColor(drawn.center().x(), drawn.bottom() + 2), QColor(0x7F, 0x7F, 0x7F));

    m_preview.SetFile(QString());
    EXPECT_FALSE(m_preview.m_pImage);
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_SHOWN);
}

// A movie is placed fitted and centred and plays once; the same path again changes nothing.
TEST_F(PreviewTest, MoviePlaysOnce)
{
    m_preview.SetFile(m_movie);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_preview.m_nMovieStep == 5; }, 5000));
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_SHOWN);
    EXPECT_EQ(m_preview.m_rcMovie, QRect(0, 37, 300, 225));
    pm::Player* player = m_preview.Player();
    ASSERT_NE(player, nullptr);
    EXPECT_EQ(player->Destination(), QRect(0, 37, 300, 225));
    EXPECT_EQ(player->Mode(), pm::PlayMode::Playing);
    QTest::qWait(300);
    const long long at = player->Position();
    m_preview.SetFile(m_movie);
    EXPECT_EQ(m_preview.Player(), player);
    EXPECT_GE(player->Position(), at);
    ASSERT_TRUE(QTest::qWaitFor([&] { return player->Mode() == pm::PlayMode::Stopped; }, 8000));
    EXPECT_EQ(player->Position(), player->Length());   // played once, to the end
}

// A sound plays under the sound picture; files that fail show the missing picture.
TEST_F(PreviewTest, SoundsAndFailures)
{
    m_preview.SetFile(m_sound);
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_preview.m_nSoundStep == 2; }, 5000));
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_SHOWN);
    ASSERT_TRUE(m_preview.m_pImage);
    EXPECT_EQ(m_preview.Player()->Mode(), pm::PlayMode::Playing);
    DIB& picture = *m_preview.m_pImage;
    EXPECT_EQ(picture.CreateScaledBitmap(picture.GetWidth(), picture.GetHeight()).convertToFormat(QImage::Format_RGB32),
              kes::test::SoundPicture());

    m_preview.SetFile(Junk(QStringLiteral("junk.avi")));
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_MEDIA_FAILED);
    EXPECT_EQ(m_preview.Player(), nullptr);
    m_preview.SetFile(Junk(QStringLiteral("junk.jpg")));
    ASSERT_TRUE(QTest::qWaitFor([&] { return m_preview.m_nState != CPreviewWnd::STATE_LOADING; }, 3000));
    EXPECT_EQ(m_preview.m_nState, CPreviewWnd::STATE_IMAGE_FAILED);
    // The missing picture sits in the middle.
    const QImage shot = m_preview.grab().toImage();
    EXPECT_NE(shot.pixelColor(150, 150), QColor(0x7F, 0x7F, 0x7F));
    EXPECT_EQ(shot.pixelColor(5, 5), QColor(0x7F, 0x7F, 0x7F));
}

TEST(PreviewFileDialogTest, NameFilters)
{
    EXPECT_EQ(CPreviewFileDialog::NameFilters(QStringLiteral("Images|*.jpg;*.png|All files|*.*||")),
              (QStringList{QStringLiteral("Images (*.jpg *.png)"), QStringLiteral("All files (*.*)")}));
    EXPECT_TRUE(CPreviewFileDialog::NameFilters(QString()).isEmpty());
}

// The pane previews the file under the cursor while its check box is on; "choose other" is
// offered only when the caller asked for it, and cancels with the flag set.
TEST_F(PreviewTest, OpenDialogPane)
{
    CPreviewFileDialog dialog(QStringLiteral("avi"), QString(), {}, QStringLiteral("Movies|*.avi||"), nullptr, m_movie);
    dialog.m_str1 = QStringLiteral("clip one.avi");
    dialog.m_bCancelChooseOther = true;
    dialog.m_nOption = 1;
    QTimer::singleShot(0, &dialog, [&] {
        EXPECT_EQ(dialog.windowTitle(), QStringLiteral("Locate clip one.avi"));
        auto* preview = dialog.findChild<QCheckBox*>(QStringLiteral("control1001"));
        auto* other = dialog.findChild<QPushButton*>(QStringLiteral("control1347"));
        ASSERT_NE(preview, nullptr);
        ASSERT_NE(other, nullptr);
        ASSERT_NE(dialog.m_pPreview, nullptr);
        EXPECT_TRUE(other->isVisible());
        EXPECT_FALSE(dialog.m_bCancelChooseOther);   // cleared on opening, the button shown
        dialog.OnFileNameChange(m_movie);
        EXPECT_TRUE(dialog.m_pPreview->m_strPath.isEmpty());   // preview off
        preview->setChecked(true);
        EXPECT_EQ(dialog.m_pPreview->m_strPath, m_movie);
        dialog.OnFileNameChange(m_dir.path());
        EXPECT_TRUE(dialog.m_pPreview->m_strPath.isEmpty());   // a folder shows nothing
        dialog.OnChooseOther();
    });
    EXPECT_EQ(dialog.DoModal(), platform::framework::IDCANCEL);
    EXPECT_TRUE(dialog.m_bCancelChooseOther);
}
