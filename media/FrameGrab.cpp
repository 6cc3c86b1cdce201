/*
 * Fills a DIB with one frame of a movie, either picked by the user in a dialog or simply the first
 * one. OnInitDialog places the media bar and the movie in the placeholder, DoModal enters the
 * event loop only if that worked, and OnOK decodes the frame at the player's position into the
 * caller's DIB. The player is looked up by the movie's path, so it must stay open until OnOK is
 * done. The installed grabber chooses between dialog and first frame by a process-wide flag, which
 * CFastFrameGrabScope sets and restores.
 */
#include "media/FrameGrab.h"

#include "app/KesAppBase.h"
#include "media/DIB.h"
#include "media/MciHelpers.h"
#include "media/MediaBar.h"
#include "platform/media/FrameDecoder.h"
#include "platform/media/Player.h"

#include <QApplication>
#include <QImage>
#include <QLayout>
#include <QPainter>
#include <QScreen>
#include <QWidget>

#include <algorithm>

namespace pm = platform::media;

namespace {

bool g_bFastGrab = false;

// Paints the movie's surroundings in the placeholder: the bar's PaintMovie fills them black.
class MoviePlaceholder : public QWidget {
public:
    // Qt no longer erases the background with this attribute, so paintEvent has to cover the whole
    // widget itself.
    explicit MoviePlaceholder(CFrameGrabDlg& dialog) : m_dialog(dialog) { setAttribute(Qt::WA_OpaquePaintEvent); }

protected:
    void paintEvent(QPaintEvent*) override
    {
        QPainter dc(this);
        if (m_dialog.m_pBar)
            m_dialog.m_pBar->PaintMovie(dc);
        else
            dc.fillRect(rect(), Qt::black);
    }

private:
    CFrameGrabDlg& m_dialog;
};

}  // namespace

CFrameGrabDlg::CFrameGrabDlg(QWidget* parent, const QString& path, DIB& target)
    : Dialog(IDD, parent), m_strPath(path), m_pTarget(&target)
{
}

CFrameGrabDlg::~CFrameGrabDlg()
{
    CloseMovie();
}

// Doubles a small movie if both sides still fit, otherwise shrinks it to the area, and centres it.
// In 800 x 500, a 320 x 240 movie becomes 640 x 480 at (80, 10), and 1920 x 1080 becomes 800 x 450
// at (0, 25).
QRect CFrameGrabDlg::FitMovie(const QSize& source, const QSize& area)
{
    int w = std::max(1, source.width());
    int h = std::max(1, source.height());
    if (2 * w <= area.width() && 2 * h <= area.height()) {
        w *= 2;
        h *= 2;
    }
    if (w > area.width()) {
        // The height is computed before the width is overwritten, as it needs the old ratio. The
        // second step only shrinks, so the width still fits afterwards.
        h = std::max(1, area.width() * h / w);
        w = std::max(1, area.width());
    }
    if (h > area.height()) {
        w = std::max(1, area.height() * w / h);
        h = std::max(1, area.height());
    }
    return QRect((area.width() - w) / 2, (area.height() - h) / 2, w, h);
}

bool CFrameGrabDlg::OnInitDialog()
{
    Dialog::OnInitDialog();
    if (QWidget* owner = parentWidget())
        move(owner->window()->geometry().center() - rect().center());
    else if (const QScreen* s = screen())
        move(s->availableGeometry().center() - rect().center());
    QWidget* placeholder = Controls().ReplaceControl(IDC_PLACEHOLDER, new MoviePlaceholder(*this));
    if (!placeholder) {
        // DoModal goes by m_nEarlyResult and ignores the return value, so each failure has to set
        // it.
        m_nEarlyResult = DIB::GRAB_CANNOT_PLAY;
        return false;
    }
    // The placeholder must have its final size before the movie is placed in it.
    ensurePolished();
    if (layout())
        layout()->activate();
    auto* bar = new CMediaBar;
    if (!bar->Create(placeholder, IDC_MEDIA_BAR)) {
        delete bar;
        m_nEarlyResult = DIB::GRAB_CANNOT_PLAY;
        return false;
    }
    // Set only once Create has succeeded, so painting and CloseMovie never meet a bar that was
    // deleted.
    m_pBar = bar;
    const int barHeight = CMediaBar::GetBarHeight();
    const QRect client = placeholder->rect();
    bar->setGeometry(0, client.height() - barHeight, client.width(), barHeight);

    QRect source;
    if (MciOpenWindow(m_strPath, placeholder, source) != 0) {
        MciStopClose(m_strPath);
        m_nEarlyResult = DIB::GRAB_CANNOT_PLAY;
        return false;
    }
    m_bOpen = true;
    // At least one pixel high, even when the placeholder is no taller than the bar.
    const QSize area(client.width(), std::max(1, client.height() - barHeight));
    m_rcDest = FitMovie(source.size(), area);
    m_rcMovie = m_rcDest;
    MciDevice(m_strPath)->SetDestination(m_rcDest);
    bar->SetMedia(m_strPath, false);
    return true;
}

int CFrameGrabDlg::DoModal()
{
    if (!HasTemplate())
        return DIB::GRAB_CANNOT_PLAY;
    OnInitDialog();
    if (m_nEarlyResult) {
        CloseMovie();
        return m_nEarlyResult;
    }
    const int result = exec();
    CloseMovie();
    // Any other way of ending, such as closing the window, counts as cancelled.
    return result == DIB::GRAB_OK ? DIB::GRAB_OK : DIB::GRAB_CANCELLED;
}

void CFrameGrabDlg::OnOK()
{
    pm::Player* device = m_bOpen ? MciDevice(m_strPath) : nullptr;
    if (!device)
        return EndDialog(DIB::GRAB_CANCELLED);
    // The position is read after stopping, so playback cannot move on between reading and
    // decoding; this relies on Stop keeping the position.
    device->Stop();
    // The decoded picture at the bar's position, at twice the size it is shown at.
    const QSize size(2 * m_rcDest.width(), 2 * m_rcDest.height());
    QImage frame;
    // If decoding fails, the frame on display is scaled to the same size. Ignoring the aspect
    // ratio is harmless there, because m_rcDest already has the movie's proportions.
    if (!pm::DecodeFrame(m_strPath, device->Position(), size, frame)) {
        frame = device->CurrentFrame();
        if (!frame.isNull())
            frame = frame.scaled(size, Qt::IgnoreAspectRatio, Qt::SmoothTransformation);
    }
    if (frame.isNull() || !m_pTarget->CreateFromBitmap(frame.convertToFormat(QImage::Format_RGB32)))
        return EndDialog(DIB::GRAB_CANCELLED);
    EndDialog(DIB::GRAB_OK);
}

void CFrameGrabDlg::CloseMovie()
{
    // Runs again from the destructor after DoModal, and m_pBar is not cleared, so CloseMedia must
    // tolerate a second call.
    if (m_pBar)
        m_pBar->CloseMedia();   // stops and closes the movie
    else if (m_bOpen)
        MciStopClose(m_strPath);
    m_bOpen = false;
}

// ---- thumbnails of movies -------------------------------------------------------------------

int GrabFirstFrame(DIB& target, const QString& path)
{
    QImage frame;
    // With no user to cancel, each failure here is reported as not playable.
    if (!pm::DecodeFrame(path, 0, QSize(), frame))
        return DIB::GRAB_CANNOT_PLAY;
    return target.CreateFromBitmap(frame) ? DIB::GRAB_OK : DIB::GRAB_CANNOT_PLAY;
}

void SetFastFrameGrab(bool fast)
{
    g_bFastGrab = fast;
}

bool IsFastFrameGrab()
{
    return g_bFastGrab;
}

// The old value is saved before the body overwrites it, so nested scopes restore correctly when
// they end in reverse order.
CFastFrameGrabScope::CFastFrameGrabScope(bool fast) : m_bPrevious(g_bFastGrab)
{
    g_bFastGrab = fast;
}

CFastFrameGrabScope::~CFastFrameGrabScope()
{
    g_bFastGrab = m_bPrevious;
}

void InstallFrameGrabber()
{
    DIB::SetFrameGrabber([](DIB& target, const QString& path) {
        // The cast also fails under a QCoreApplication without widgets, where no dialog could be
        // shown.
        if (g_bFastGrab || !qobject_cast<QApplication*>(QCoreApplication::instance()))
            return GrabFirstFrame(target, path);
        QWidget* owner = QApplication::activeWindow();
        CKesAppBase& app = KesApp();
        ++app.m_nModalDepth;   // a dialog in the middle of an operation
        int result = DIB::GRAB_CANCELLED;
        // The depth has to drop again on every way out, so an exception is caught, counted down
        // and passed on. The dialog is already destroyed, and its movie closed, by then.
        try {
            CFrameGrabDlg dialog(owner, path, target);
            result = dialog.DoModal();
        } catch (...) {
            --app.m_nModalDepth;
            throw;
        }
        --app.m_nModalDepth;
        return result;
    });
}
