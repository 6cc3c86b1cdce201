/*
 * Shows a window onto a larger document area. UpdateBars brings the total size, the scroll
 * position and both bars into agreement after a new total, a resize or a jump made in code, while
 * a bar moved by the user reports through valueChanged and changes only the position. Painting
 * shifts the painter by that position, so OnDraw works in document coordinates.
 */
#include "ScrollView.h"

#include "ChildFrame.h"

#include <QMdiArea>
#include <QPaintEvent>
#include <QPainter>
#include <QResizeEvent>
#include <QScreen>
#include <QScrollBar>
#include <QWheelEvent>

#include <algorithm>

namespace platform::framework {

ScrollView::ScrollView(QWidget* parent) : View(parent)
{
    m_pHBar = new QScrollBar(Qt::Horizontal, this);
    m_pVBar = new QScrollBar(Qt::Vertical, this);
    // Hidden explicitly, since a child left alone would appear together with its parent; from here
    // on UpdateBars decides.
    m_pHBar->hide();
    m_pVBar->hide();
    // The view's own cursor (a tool's) is for its client area only.
    m_pHBar->setCursor(Qt::ArrowCursor);
    m_pVBar->setCursor(Qt::ArrowCursor);
    // Reads both bars, so a signal from either gives the whole position. Signals raised while
    // UpdateBars is working are ignored: the horizontal bar may already have its new value while
    // the vertical one still holds the old.
    const auto moved = [this] {
        if (m_bUpdatingBars)
            return;
        const QPoint p(m_pHBar->value(), m_pVBar->value());
        if (p == m_position)
            return;
        m_position = p;
        update();
        OnScrolled();
    };
    connect(m_pHBar, &QScrollBar::valueChanged, this, moved);
    connect(m_pVBar, &QScrollBar::valueChanged, this, moved);
}

ScrollView::~ScrollView() = default;

void ScrollView::SetScrollSizes(QSize total)
{
    m_total = QSize(std::max(0, total.width()), std::max(0, total.height()));
    UpdateBars();
    update();
}

QRect ScrollView::GetClientRect() const
{
    // isVisibleTo also answers before the window is on screen, when isVisible would still be
    // false.
    const int w = width() - (m_pVBar->isVisibleTo(this) ? m_pVBar->sizeHint().width() : 0);
    const int h = height() - (m_pHBar->isVisibleTo(this) ? m_pHBar->sizeHint().height() : 0);
    return QRect(0, 0, std::max(0, w), std::max(0, h));
}

void ScrollView::UpdateBars()
{
    m_bUpdatingBars = true;
    // Whether a bar shows depends on the other one: a bar takes room from the other direction.
    const int barW = m_pVBar->sizeHint().width();
    const int barH = m_pHBar->sizeHint().height();
    // Example with bars 17 thick: a total of 1000 x 595 in a view of 800 x 600 needs the
    // horizontal bar, which leaves 583 rows, so the vertical one is needed too. The client is then
    // 783 x 583 and the position may reach (217, 12).
    bool needH = m_total.width() > width();
    bool needV = m_total.height() > height();
    if (needH && !needV)
        needV = m_total.height() > height() - barH;
    if (needV && !needH)
        needH = m_total.width() > width() - barW;
    const int clientW = std::max(0, width() - (needV ? barW : 0));
    const int clientH = std::max(0, height() - (needH ? barH : 0));
    const int maxX = std::max(0, m_total.width() - clientW);
    const int maxY = std::max(0, m_total.height() - clientH);
    // A smaller total or a larger window can pull the position back here, without a call of
    // OnScrolled.
    m_position = QPoint(std::clamp(m_position.x(), 0, maxX), std::clamp(m_position.y(), 0, maxY));
    m_pHBar->setRange(0, maxX);
    m_pHBar->setPageStep(std::max(1, clientW));
    m_pHBar->setSingleStep(std::max(1, clientW / 10));
    m_pHBar->setValue(m_position.x());
    m_pHBar->setGeometry(0, height() - barH, clientW, barH);
    m_pHBar->setVisible(needH);
    m_pVBar->setRange(0, maxY);
    m_pVBar->setPageStep(std::max(1, clientH));
    m_pVBar->setSingleStep(std::max(1, clientH / 10));
    m_pVBar->setValue(m_position.y());
    m_pVBar->setGeometry(width() - barW, 0, barW, clientH);
    m_pVBar->setVisible(needV);
    m_bUpdatingBars = false;
}

void ScrollView::ScrollToPosition(QPoint point)
{
    const QRect client = GetClientRect();
    const QPoint p(std::clamp(point.x(), 0, std::max(0, m_total.width() - client.width())),
                   std::clamp(point.y(), 0, std::max(0, m_total.height() - client.height())));
    if (p == m_position)
        return;
    // Set before UpdateBars, which copies it into the bars with their signals ignored, so
    // OnScrolled runs once per move, from here.
    m_position = p;
    UpdateBars();
    update();
    OnScrolled();
}

QSize ScrollView::FrameSizeFor(QSize client) const
{
    const ChildFrame* frame = GetParentFrame();
    if (!frame)
        return client;
    const QMargins m = frame->contentsMargins();
    return QSize(client.width() + m.left() + m.right(), client.height() + m.top() + m.bottom());
}

void ScrollView::ResizeParentToFit()
{
    ChildFrame* frame = GetParentFrame();
    // A maximized or minimized frame takes its size from that state, so it is left alone.
    if (!frame || frame->isMaximized() || frame->isMinimized())
        return;
    // Never larger than the area the frame lives in (a document size may come from outside).
    QSize limit;
    if (const QMdiArea* area = frame->mdiArea())
        limit = area->viewport()->size();
    else if (const QScreen* screen = frame->screen())
        limit = screen->availableGeometry().size();
    QSize size = FrameSizeFor(m_total);
    // With neither an area nor a screen the limit stays invalid and the full size is used.
    if (limit.isValid() && !limit.isEmpty())
        size = size.boundedTo(limit);
    frame->resize(size);
}

void ScrollView::paintEvent(QPaintEvent* event)
{
    QPainter painter(this);
    const QRect client = GetClientRect();
    // The square between two bars belongs to neither.
    if (m_pHBar->isVisibleTo(this) && m_pVBar->isVisibleTo(this))
        painter.fillRect(QRect(client.right() + 1, client.bottom() + 1, width() - client.width(), height() - client.height()),
                         palette().color(QPalette::Window));
    // The clip is set before the shift, in view coordinates; m_clipBox is the same rectangle in
    // document coordinates. At position (100, 50), an update of (0, 0, 200, 80) gives a clip box
    // of (100, 50, 200, 80).
    painter.setClipRect(event->rect().intersected(client));
    painter.translate(-m_position);
    m_clipBox = event->rect().intersected(client).translated(m_position);
    OnPrepareDC(painter, nullptr);
    OnDraw(painter);
    m_clipBox = QRect();
}

void ScrollView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    UpdateBars();
}

void ScrollView::wheelEvent(QWheelEvent* event)
{
    // The division rounds: a delta of 120 is one step, while 40 becomes 0 and goes to the base
    // class.
    const QPoint steps = event->angleDelta() / 120;
    if (steps.isNull()) {
        View::wheelEvent(event);
        return;
    }
    const QRect client = GetClientRect();
    // A positive delta scrolls towards the start: with a client 400 high, one step moves y from
    // 100 to 60.
    ScrollToPosition(m_position - QPoint(steps.x() * std::max(1, client.width() / 10), steps.y() * std::max(1, client.height() / 10)));
    event->accept();
}

}  // namespace platform::framework
