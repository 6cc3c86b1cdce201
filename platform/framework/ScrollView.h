#pragma once

#include "View.h"

#include <QPoint>
#include <QRect>
#include <QSize>

class QScrollBar;

namespace platform::framework {

// A view over a document area larger than its window: a total size in device pixels, a scroll
// position, and scroll bars at the right and bottom that show only when the area does not fit.
// OnDraw paints in document coordinates: the painter is moved back by the scroll position, and
// GetClipBox() is the document rectangle being painted.
//
// Invariants: 0 <= position <= max(0, total - client size) in each direction, after every
// SetScrollSizes, ScrollToPosition and resize; the client rectangle leaves out the visible bars.
class ScrollView : public View {
    Q_OBJECT
public:
    explicit ScrollView(QWidget* parent = nullptr);
    ~ScrollView() override;

    // The document's size; the bars and the position follow.
    void SetScrollSizes(QSize total);
    QSize GetTotalSize() const { return m_total; }
    QPoint GetScrollPosition() const { return m_position; }
    // Scrolls to a document point (clamped) and repaints when it moved.
    void ScrollToPosition(QPoint point);
    // The window's drawing area without the visible scroll bars (view coordinates).
    QRect GetClientRect() const;
    // The document rectangle of the paint in progress (empty outside one).
    QRect GetClipBox() const { return m_clipBox; }
    // Sizes the frame that holds the view so that the client area shows the whole total size,
    // at most as large as the main window's client area (or the screen) it lives in.
    void ResizeParentToFit();

    // The size the frame needs for a client of `client` pixels: the client plus the frame's
    // border and title.
    QSize FrameSizeFor(QSize client) const;

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void wheelEvent(QWheelEvent* event) override;
    // After the scroll position changed (by the bars, the wheel or ScrollToPosition).
    virtual void OnScrolled() {}

private:
    void UpdateBars();
    QScrollBar* m_pHBar = nullptr;
    QScrollBar* m_pVBar = nullptr;
    QSize m_total{0, 0};        // document size
    QPoint m_position{0, 0};    // document point at the client's top-left corner
    QRect m_clipBox;            // document rectangle being painted
    bool m_bUpdatingBars = false;
};

}  // namespace platform::framework
