/*
 * Places a thumbnail window, remembers its normal rectangle and keeps its size at whole cells. The
 * first activation applies the placement stored for the document, or a cascaded default, and until
 * it is over no resize snaps. Afterwards a move or resize notes the normal rectangle, and a resize
 * also queues a snap that runs once the layout is done; WM_KES_FIT_FRAME asks for the same snap
 * from outside. On destruction the remembered rectangle and the maximised state are stored again.
 */
#include "ThumbFrame.h"

#include "ThumbView.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"

#include "platform/framework/Document.h"
#include "platform/framework/FormatMessage.h"

#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QResizeEvent>
#include <QScreen>

#include <algorithm>

using platform::framework::LPARAM;
using platform::framework::LRESULT;
using platform::framework::WPARAM;

CThumbFrame::CThumbFrame()
{
    OnMessage(WM_KES_FIT_FRAME, [this](WPARAM, LPARAM) { return OnFitFrame(); });
}

CThumbView* CThumbFrame::GetThumbView() const
{
    return dynamic_cast<CThumbView*>(GetActiveView());
}

void CThumbFrame::OnUpdateFrameTitle()
{
    const platform::framework::Document* doc = GetActiveDocument();
    setWindowTitle(platform::framework::FormatString(IDS_THUMB_FRAME_TITLE, doc ? doc->GetTitle() : QString()));
}

// ---- placement ----------------------------------------------------------------------------------

QSize CThumbFrame::ClientAreaSize() const
{
    return ClientAreaOf(this);
}

QSize CThumbFrame::ClientAreaOf(const platform::framework::ChildFrame* frame)
{
    if (const QMdiArea* area = frame->mdiArea())
        return area->viewport()->size();
    // A frame outside a main window (tests) lives on the screen.
    const QScreen* screen = QGuiApplication::primaryScreen();
    return screen ? screen->availableGeometry().size() : QSize(1024, 768);
}

bool CThumbFrame::PullIntoClient(WindowPlacement& wp, const QSize& client)
{
    // contains() ends at width - 1, while a placement's right and bottom are one past the window:
    // a corner exactly on the client's far edge counts as outside and is pulled in too.
    const QRect area(QPoint(0, 0), client);
    auto inside = [&](int x, int y) { return area.contains(x, y); };
    if (!inside(wp.ptMinPosition.x, wp.ptMinPosition.y))
        wp.ptMinPosition = {0, client.height() - KES_FRAME_EDGE_KEEP};
    if (!inside(wp.ptMaxPosition.x, wp.ptMaxPosition.y))
        wp.ptMaxPosition = {0, 0};
    WindowPlacement::Rect& r = wp.rcNormalPosition;
    if (!inside(r.left, r.top)) {
        r.left = 0;
        r.top = 0;
    }
    // Both coordinates are replaced even when just one is out. In a 1000 x 700 client the corner
    // (1200, 600) becomes (968, 668); with a left edge at 980 the rectangle is then refused.
    if (!inside(r.right, r.bottom)) {
        r.right = client.width() - KES_FRAME_EDGE_KEEP;
        r.bottom = client.height() - KES_FRAME_EDGE_KEEP;
    }
    // A corner pulled in past the other leaves no window to show.
    return r.right > r.left && r.bottom > r.top;
}

QRect CThumbFrame::DefaultRect(const QSize& client, int framesBefore)
{
    // The cascade starts again after eight frames: nine frames before this one give 9 % 8 = 1, a
    // step of 24 pixels.
    const int step = 24 * (std::max(framesBefore, 0) % 8);
    const QSize size(std::max(client.width() * 3 / 4, 1), std::max(client.height() * 3 / 4, 1));
    return QRect(QPoint(step, step), size);
}

void CThumbFrame::ActivateFrame()
{
    if (m_bFirstActivation) {
        PlaceAtFirstActivation(this, PLACEMENT_ENTRY, ClientAreaSize());
        // Cleared only after the placement, so that the resizes it causes queue no snap.
        m_bFirstActivation = false;
        RememberNormalRect();
    }
    ChildFrame::ActivateFrame();
}

void CThumbFrame::PlaceAtFirstActivation(platform::framework::ChildFrame* frame, const char* entry, const QSize& client)
{
    platform::framework::Document* doc = frame->GetActiveDocument();
    WindowPlacement wp;
    bool stored = doc && !doc->GetPathName().isEmpty() && ReadWindowPlacement(doc->GetPathName(), QLatin1String(entry), &wp);
    if (stored)
        stored = PullIntoClient(wp, client);
    if (!stored) {
        const QMdiArea* area = frame->mdiArea();
        // The list already holds the frame itself, hence the - 1.
        const int before = area ? int(area->subWindowList().size()) - 1 : 0;
        const QRect r = DefaultRect(client, before);
        wp = WindowPlacement();
        // QRect's right() and bottom() name the last pixel inside, the placement's edges lie one
        // past it.
        wp.rcNormalPosition = {r.left(), r.top(), r.right() + 1, r.bottom() + 1};
    }
    // The flag is taken out and the normal rectangle applied first, so that it remains the size to
    // return to; maximising waits in the event queue until the frame has been activated.
    const bool maximise = (wp.flags & WPF_RESTORETOMAXIMIZED) != 0;
    wp.flags &= ~WPF_RESTORETOMAXIMIZED;
    wp.showCmd = SW_HIDE;
    SetWindowPlacement(frame, wp);
    if (maximise && !frame->isMaximized())
        QMetaObject::invokeMethod(frame, &QWidget::showMaximized, Qt::QueuedConnection);
}

void CThumbFrame::StorePlacement(platform::framework::ChildFrame* frame, const char* entry, const QRect& normal)
{
    platform::framework::Document* doc = frame->GetActiveDocument();
    if (!doc || doc->GetPathName().isEmpty())
        return;
    WindowPlacement wp = GetWindowPlacement(frame);
    // Lets a frame closed while maximised store the rectangle it would have returned to.
    if (!normal.isEmpty())
        wp.rcNormalPosition = {normal.left(), normal.top(), normal.right() + 1, normal.bottom() + 1};
    wp.flags = frame->isMaximized() ? WPF_RESTORETOMAXIMIZED : 0;
    WriteWindowPlacement(doc->GetPathName(), QLatin1String(entry), &wp);
}

void CThumbFrame::OnDestroy()
{
    StorePlacement(this, PLACEMENT_ENTRY, m_normalRect);
}

void CThumbFrame::RememberNormalRect()
{
    if (!isMaximized() && !isMinimized())
        m_normalRect = geometry();
}

// ---- whole cells --------------------------------------------------------------------------------

QSize CThumbFrame::SnapToCells(const QSize& requested, const QSize& extra, int cellWidth, int cellHeight)
{
    // Adding half a cell before the division rounds to the nearest count. With 500 wanted, 20
    // around the client area and cells of 142: (71 + 500 - 20) / 142 = 3, so 20 + 3 * 142 = 446.
    auto snap = [](int wanted, int more, int cell) {
        if (cell < 1)
            return wanted;
        return more + cell * std::max(1, (cell / 2 + wanted - more) / cell);
    };
    return QSize(snap(requested.width(), extra.width(), cellWidth), snap(requested.height(), extra.height(), cellHeight));
}

QSize CThumbFrame::SnappedSize(const QSize& requested) const
{
    const CThumbView* view = GetThumbView();
    if (!view)
        return requested;
    // The view fills the frame's contents; its scroll bar is not client area.
    const QSize extra = size() - contentsRect().size() + QSize(view->ScrollBarWidth(), 0);
    return SnapToCells(requested, extra, theApp.GetThumbCellWidth(), theApp.GetThumbCellHeight());
}

void CThumbFrame::Snap()
{
    if (m_bFirstActivation || isMinimized() || isMaximized() || !GetThumbView())
        return;
    // A snapped size maps to itself, so the resize made here queues one more snap, which finds
    // nothing to do.
    const QSize target = SnappedSize(size());
    // A size the frame's limits refuse comes back unchanged and ends here.
    if (target != size())
        resize(target);
}

LRESULT CThumbFrame::OnFitFrame()
{
    if (!m_bFirstActivation)
        Snap();
    return 0;
}

void CThumbFrame::resizeEvent(QResizeEvent* event)
{
    ChildFrame::resizeEvent(event);
    RememberNormalRect();
    // Snapped once the frame has laid its view out for this size: a resize from inside a
    // resize would leave the view at the old one.
    if (m_bFirstActivation || m_bSnapQueued)
        return;
    // One queued snap serves a whole burst of resizes, since it reads the size when it runs.
    m_bSnapQueued = true;
    QMetaObject::invokeMethod(this, [this] {
        // Cleared before Snap(), whose own resize may have to queue the next one.
        m_bSnapQueued = false;
        Snap();
    }, Qt::QueuedConnection);
}

void CThumbFrame::moveEvent(QMoveEvent* event)
{
    ChildFrame::moveEvent(event);
    RememberNormalRect();
}
