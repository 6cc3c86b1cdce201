/*
 * Shows a picture, or plays a movie or sound, inside a placeholder widget. SetFile drops the old
 * contents and picks one of three routes: a picture loads through a queued command, while movies
 * and sounds advance through numbered steps, each started by a player notice arriving in event().
 * The routes share m_nState, which paintEvent consults when there is no picture to draw. Any
 * failure in a step goes through Fail, which closes the player and resets the step counters.
 */
#include "media/PreviewWnd.h"

#include "app/KesAppBase.h"
#include "media/DIB.h"
#include "media/MediaFile.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ResourceManager.h"
#include "platform/media/Player.h"

#include <QApplication>
#include <QMetaObject>
#include <QPainter>

#include <algorithm>

namespace pm = platform::media;
using platform::framework::MessageEvent;

namespace {

constexpr unsigned kLoadingBitmap = 177;   // shown while a file loads
constexpr unsigned kMissingBitmap = 138;   // the 80 x 80 missing picture
const QColor kDarkBackground(0x7F, 0x7F, 0x7F);

QPixmap ProgramBitmap(unsigned id)
{
    return platform::framework::ResourceManager::ProgramPixmap(QStringLiteral("bitmaps/%1.png").arg(id));
}

}  // namespace

CPreviewWnd::CPreviewWnd()
{
    // SetFile's queued call reaches LoadImage through this command.
    OnCommand(ID_PREVIEW_LOAD, [this] { LoadImage(); });
}

CPreviewWnd::~CPreviewWnd()
{
    CloseMedia();
}

bool CPreviewWnd::CreateInPlaceholder(QWidget* placeholder)
{
    if (!placeholder)
        return false;
    setParent(placeholder);
    setObjectName(QString::number(kId));
    // Leaves a margin of two pixels on each side: a placeholder of 100 x 80 gives a preview of 96
    // x 76.
    m_rcPreview = placeholder->rect().adjusted(2, 2, -2, -2);
    setGeometry(m_rcPreview);
    show();
    return true;
}

void CPreviewWnd::SetFile(const QString& path)
{
    // The same path again does nothing, so playback is not restarted and a failed file is not
    // retried.
    if (path == m_strPath)
        return;
    CloseMedia();
    m_pImage.reset();
    // Set before the repaint() calls below, which paint at once and so show the loading picture
    // before the slower work begins.
    m_nState = STATE_LOADING;
    m_strPath = path;
    update();
    if (path.isEmpty()) {
        // Shown without a picture: paintEvent then draws the background only.
        m_nState = STATE_SHOWN;
        return;
    }
    if (IsSoundFile(path)) {
        repaint();
        m_pImage = std::make_unique<DIB>();
        // The picture for a sound is optional; without it the sound is still played.
        if (!m_pImage->Load(path, 0))
            m_pImage.reset();
        m_nSoundStep = 0;
        SoundStep();
    } else if (IsVideoFile(path)) {
        repaint();
        m_nMovieStep = 0;
        MovieStep();
    } else {
        // Images load once the window has shown its loading picture.
        QMetaObject::invokeMethod(this, [this, path] {
            // The path was captured when the call was queued; if another file has been chosen
            // since, this load is skipped.
            if (path == m_strPath)
                platform::framework::ExecuteCommand(*this, ID_PREVIEW_LOAD);
        }, Qt::QueuedConnection);
    }
}

void CPreviewWnd::LoadImage()
{
    // Loads only while a file is waiting, so a repeated command does not decode a finished or
    // failed picture again.
    if (m_nState != STATE_LOADING || m_strPath.isEmpty())
        return;
    auto image = std::make_unique<DIB>();
    if (!image->LoadThumbnail(m_strPath, m_rcPreview.width(), m_rcPreview.height())) {
        m_nState = STATE_IMAGE_FAILED;
    } else {
        m_pImage = std::move(image);
        m_nState = STATE_SHOWN;
    }
    update();
}

// CloseMedia leaves m_nState and m_pImage alone, so a sound's picture stays visible even when
// playing fails.
void CPreviewWnd::Fail()
{
    m_nState = STATE_MEDIA_FAILED;
    CloseMedia();
    update();
}

// A player for the file, which posts its notices to this window.
void CPreviewWnd::OpenPlayer()
{
    m_pPlayer = std::make_unique<pm::Player>();
    if (m_pPlayer->Open(m_strPath, nullptr, this) != pm::kPlayerOk)
        Fail();
}

// Each step of the chain runs when the notice of the one before arrives.
void CPreviewWnd::MovieStep()
{
    // The counter advances before the step runs. Fail can then set it back to 0 through CloseMedia
    // without the step overwriting that.
    const int step = m_nMovieStep++;
    switch (step) {
    case 0:
        OpenPlayer();
        break;
    case 1:
        if (m_pPlayer->SetWindow(this) != pm::kPlayerOk)
            return Fail();
        // The step posts its own success notice, so the next one also starts from event() and the
        // message loop runs in between.
        pm::PostNotify(this, pm::MCI_NOTIFY_SUCCESSFUL);
        break;
    case 2:
        m_sizeSource = m_pPlayer->Source().size();
        pm::PostNotify(this, pm::MCI_NOTIFY_SUCCESSFUL);
        break;
    case 3: {
        // Also keeps the divisions below from dividing by zero.
        if (m_sizeSource.width() <= 0 || m_sizeSource.height() <= 0)
            return Fail();
        // With an area of 96 x 76 and a source of 320 x 240, the width limits (96/320 is less than
        // 76/240): the movie becomes 96 x 72, placed at 0, 2.
        const int aw = m_rcPreview.width(), ah = m_rcPreview.height();
        const int w = m_sizeSource.width(), h = m_sizeSource.height();
        // Fitted by the limiting side, centred.
        QSize fit = double(ah) / h <= double(aw) / w ? QSize(std::max(1, w * ah / h), ah) : QSize(aw, std::max(1, h * aw / w));
        m_rcMovie = QRect(QPoint((aw - fit.width()) / 2, (ah - fit.height()) / 2), fit);
        if (m_pPlayer->SetDestination(m_rcMovie) != pm::kPlayerOk)
            return Fail();
        m_nState = STATE_SHOWN;
        update();
        pm::PostNotify(this, pm::MCI_NOTIFY_SUCCESSFUL);
        break;
    }
    case 4:
        if (m_pPlayer->Play() != pm::kPlayerOk)   // once, without a notice
            Fail();
        break;
    default:
        break;
    }
}

void CPreviewWnd::SoundStep()
{
    const int step = m_nSoundStep++;
    switch (step) {
    case 0:
        OpenPlayer();
        break;
    case 1:
        // Reached by the notice that follows opening, as step 1 of the chain.
        if (m_pPlayer->Play() != pm::kPlayerOk)
            return Fail();
        m_nState = STATE_SHOWN;
        update();
        break;
    default:
        break;
    }
}

void CPreviewWnd::CloseMedia()
{
    if (m_pPlayer) {
        m_pPlayer->Close();
        m_pPlayer.reset();
    }
    // Zero means that no chain is running, which event() relies on; the empty rectangle gives the
    // movie's area back to the background.
    m_nMovieStep = m_nSoundStep = 0;
    m_rcMovie = QRect();
}

bool CPreviewWnd::event(QEvent* e)
{
    if (e->type() != MessageEvent::EventType())
        return QWidget::event(e);
    auto* m = static_cast<MessageEvent*>(e);
    // A notice that arrives after its player was closed is dropped here, so the steps can use
    // m_pPlayer unchecked.
    if (m->m_message != pm::MM_MCINOTIFY || !m_pPlayer)
        return true;
    if (m->m_wParam != pm::MCI_NOTIFY_SUCCESSFUL) {
        Fail();
        return true;
    }
    // SetFile starts at most one chain after CloseMedia has zeroed both counters, so the positive
    // one tells which to continue.
    if (m_nMovieStep > 0)
        MovieStep();
    else if (m_nSoundStep > 0)
        SoundStep();
    return true;
}

QSize CPreviewWnd::ImageDrawSize(int w, int h, int box, bool dontScaleUp)
{
    if (w < 1 || h < 1)
        return {};
    if (dontScaleUp && (w < box || h < box))
        return {w, h};
    // The longer side becomes the box: 400 x 300 in a box of 96 gives 96 x 72. The minimum of 1
    // keeps a very thin picture, such as 1000 x 5, from scaling to nothing.
    if (w >= h)
        return {box, std::max(1, box * h / w)};
    return {std::max(1, w * box / h), box};
}

void CPreviewWnd::paintEvent(QPaintEvent*)
{
    QPainter dc(this);
    const CKesAppBase& app = KesApp();
    // The counter passes 3 when step 3 begins, the step that works out m_rcMovie; both tests
    // together mean the movie has its place.
    const bool moviePlaced = m_nMovieStep > 3 && !m_rcMovie.isEmpty();
    // The background, less the movie, which the player's own window shows.
    QRegion rest(rect());
    if (moviePlaced)
        rest -= QRegion(m_rcMovie);
    const QColor back = app.m_bDarkBackground ? kDarkBackground : QApplication::palette().color(QPalette::Button);
    for (const QRect& r : rest)
        dc.fillRect(r, back);
    if (moviePlaced)
        return;
    if (m_pImage && !m_pImage->IsEmpty()) {
        // The box is a square no larger than the thumbnail size or either side of this window.
        const int box = std::min({app.m_nThumbSize, width(), height()});
        const QSize size = ImageDrawSize(m_pImage->GetWidth(), m_pImage->GetHeight(), box, app.m_bDontScaleThumbUp);
        QRect r(QPoint(0, 0), size);
        r.moveCenter(rect().center());
        m_pImage->Draw(dc, r, nullptr, m_pImage->m_rotation);
        return;
    }
    if (m_nState == STATE_SHOWN)
        return;
    // Both failure states share the missing picture.
    const QPixmap picture = ProgramBitmap(m_nState == STATE_LOADING ? kLoadingBitmap : kMissingBitmap);
    QRect r(QPoint(0, 0), picture.size());
    r.moveCenter(rect().center());
    dc.drawPixmap(r.topLeft(), picture);
}
