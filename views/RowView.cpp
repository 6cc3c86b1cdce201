/*
 * Shows a document's records as rows of equal height with its own vertical scroll bar, a current
 * row and a selection. Rows are painted in two steps: a paint event draws the visible ones in fast
 * mode and queues them, then each idle call draws one queued row in full. Changes of marks skip
 * the queue by setting m_immediate round a synchronous repaint. Keys and record commands go
 * through SetActiveRow, which scrolls when needed, and m_nTopRow ties row numbers to window
 * positions throughout. Page header and footer macros and the shortening of texts are here as
 * well.
 */
#include "RowView.h"

#include "TextFit.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/Ids.h"

#include <QAbstractSlider>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPaintEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using platform::framework::LPARAM;
using platform::framework::LRESULT;
using platform::framework::Object;
using platform::framework::View;
using platform::framework::WPARAM;
using platform::framework::ID_FILE_PRINT;
using platform::framework::ID_FILE_PRINT_PREVIEW;
using platform::framework::ID_RECORD_FIRST;
using platform::framework::ID_RECORD_LAST;
using platform::framework::ID_RECORD_NEXT;
using platform::framework::ID_RECORD_PREV;

namespace {
constexpr int kMaxCoordinate = 32767;
}

CRowView::CRowView()
{
    m_strEllipsis = LoadKesString(IDS_ROW_ELLIPSIS);
    if (m_strEllipsis.isEmpty())
        m_strEllipsis = QStringLiteral("...");
    // Qt erases nothing under this attribute, so DrawRow has to cover the area it is given,
    // including the space below the last row.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setCursor(Qt::ArrowCursor);
    setFocusPolicy(Qt::StrongFocus);
    m_pVScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pVScrollBar->setRange(0, 0);
    // Qt emits this after moving the slider position but before changing the value, so OnVScroll
    // can still decide where the bar ends up. The flag keeps the view's own changes to the bar
    // from being taken for the user's.
    connect(m_pVScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (!m_bSettingScroll)
            OnVScroll(action, m_pVScrollBar->sliderPosition());
    });
    OnMessage(WM_KES_IDLE_UPDATE, [this](WPARAM, LPARAM) -> LRESULT {
        OnIdleUpdate();
        return 0;
    });
    using platform::framework::CmdUI;
    OnCommandRange(ID_RECORD_FIRST, ID_RECORD_PREV, [this](unsigned id) { OnRecordCommand(id); });
    OnUpdateCommandRange(ID_RECORD_FIRST, ID_RECORD_PREV, [this](CmdUI& ui) { ui.Enable(IsRecordCommandEnabled(ui.m_nID)); });
    // Print and preview are the framework's; they wait while a long operation runs.
    OnUpdateCommand(ID_FILE_PRINT, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    OnUpdateCommand(ID_FILE_PRINT_PREVIEW, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    theApp.AddIdleClient(this);
}

CRowView::~CRowView()
{
    // Undoes the AddIdleClient of the constructor, so the application does not keep a pointer to a
    // destroyed view.
    theApp.RemoveIdleClient(this);
}

CKesDoc* CRowView::GetDocument() const
{
    return dynamic_cast<CKesDoc*>(View::GetDocument());
}

int CRowView::ScrollBarWidth() const
{
    return m_pVScrollBar->sizeHint().width();
}

int CRowView::ClientWidth() const
{
    return std::max(0, width() - ScrollBarWidth());
}

bool CRowView::IsFrameMinimized() const
{
    const platform::framework::ChildFrame* frame = GetParentFrame();
    return frame && frame->isMinimized();
}

bool CRowView::IsFrameMaximized() const
{
    const platform::framework::ChildFrame* frame = GetParentFrame();
    return frame && frame->isMaximized();
}

// ---- rows and rectangles ----------------------------------------------------------------------

void CRowView::RowsInRect(const QRect& rect, int& first, int& last, bool partial) const
{
    // With partial, rows merely touched by the rectangle count; otherwise just those wholly
    // inside. For height 20, top row 5 and a rectangle from 30 to 90, partial gives rows 6 to 9
    // and whole rows give 7 to 8. On an empty list last is -1, below first.
    const int h = std::max(1, m_nRowHeight);
    const int p = partial ? 0 : h - 1;
    const int bottom = rect.top() + rect.height();  // exclusive, as the window rectangles count
    first = (rect.top() + p) / h + m_nTopRow;
    last = m_nTopRow + (bottom - p) / h;
    last = std::min(last, GetRowCount() - 1);
}

QRect CRowView::RowRect(int first, int last) const
{
    const long long h = m_nRowHeight;
    // Computed in 64 bits and then clamped, because a row far from the top would overflow an int:
    // row 200000000 at height 20 lies at 4000000000.
    const long long top = (first - (long long)m_nTopRow) * h, bottom = (last - (long long)m_nTopRow + 1) * h;
    const auto clampY = [](long long y) { return int(std::clamp<long long>(y, -kMaxCoordinate, kMaxCoordinate)); };
    const int right = std::min(m_nRowWidth, kMaxCoordinate);
    // QRect built from two points includes both corners, hence the -1. Rows 3 to 4 at height 20
    // under top row 1 cover y 40 to 79.
    return QRect(QPoint(0, clampY(top)), QPoint(right - 1, clampY(bottom) - 1));
}

int CRowView::RowsPerPage() const
{
    const int h = std::max(1, m_nRowHeight);
    // Rounded up, so a row cut off at the bottom counts: a client height of 110 with rows of 20
    // gives 6. The scrolling code allows for this with its small corrections to the page.
    return (ClientHeight() + h - 1) / h;
}

void CRowView::InvalidateRows(int first, int last, int mode)
{
    if (GetRowCount() == 0) {
        // An empty list has no row rectangle to work out, so the whole window is painted again
        // through the one placeholder row 0.
        m_immediate = {0, 0, ROW_FAST};
        repaint();
        m_immediate = {};
        return;
    }
    if (first > last)
        std::swap(first, last);
    const QRect r = RowRect(first, last).intersected(rect());
    if (r.isEmpty())
        return;
    if (mode == 1) {
        // repaint calls paintEvent before it returns, so m_immediate needs to hold just for this
        // call. An update would run later, when the mode is gone.
        m_immediate = {first, last, ROW_MARKS};
        repaint(r);
        m_immediate = {};
    } else {
        update(r);
    }
}

void CRowView::UpdateRow(int row)
{
    if (row < 0 || row >= GetRowCount())
        return;
    const QRect r = RowRect(row, row).intersected(rect());
    if (r.isEmpty() || !isVisible())
        return;
    m_immediate = {row, row, ROW_FULL};
    repaint(r);
    m_immediate = {};
}

// ---- scrolling ----------------------------------------------------------------------------------

void CRowView::SetScrollBar(int range, int page, int position)
{
    m_nVScrollRange = range;
    m_nVScrollPage = page;
    m_bSettingScroll = true;
    // The window maximum is range - 1 with a page of `page` units; the top position is then at
    // most range - page.
    m_pVScrollBar->setRange(0, std::max(0, range - page));
    m_pVScrollBar->setPageStep(std::max(1, page));
    m_pVScrollBar->setSingleStep(1);
    m_pVScrollBar->setValue(position);
    m_bSettingScroll = false;
}

void CRowView::UpdateScrollSizes()
{
    if (m_nRowHeight == 0)
        return;
    const int page = RowsPerPage();
    const int count = GetRowCount();
    if (count < page) {
        // ScrollToRow calls back into this method, but only after setting the top row to 0. The
        // inner ScrollToRow(0) then finds nothing to do, which ends the recursion.
        ScrollToRow(0);
        SetScrollBar(0, 0, 0);
        m_nTopRow = 0;
        m_nScrollScale = 1;
        return;
    }
    // Long lists use coarser bar units. For 100000 rows the scale is 24 and the range 100001 / 24
    // = 4166, so top row 48000 stands at position 2000. Up to 8191 rows one unit is one row.
    m_nScrollScale = std::max(1, count / 4096);
    int range = int((count + 1LL) / m_nScrollScale);
    const int pageUnits = std::max(1, page / m_nScrollScale);
    range = std::max(range, pageUnits);
    const int position = std::clamp(m_nTopRow / m_nScrollScale, 0, range - pageUnits);
    SetScrollBar(range, pageUnits, position);
}

void CRowView::ScrollToRow(int r)
{
    const int page = RowsPerPage();
    const int count = GetRowCount();
    if (count < page)
        r = 0;
    // The view may go slightly past the end: with 100 rows and a page of 20 the top row stops at
    // 82, leaving two row places below row 99.
    r = std::max(0, std::min(r, count - page + 2));
    if (r == m_nTopRow)
        return;
    // After a jump of a page or more no visible row can be reused. The queued rows are out of
    // sight, so they are dropped and the full paint queues the new ones.
    if (std::abs(r - m_nTopRow) >= page) {
        m_pendingRows.RemoveAll(false);
        m_nTopRow = r;
        UpdateScrollSizes();
        update();
        return;
    }
    const int old = m_nTopRow;
    const int h = m_nRowHeight;
    const int cw = ClientWidth(), ch = ClientHeight();
    // Moves the pixels that stay visible, leaving out the scroll bar's strip, so only the
    // uncovered band has to be drawn.
    scroll(0, h * (old - r), QRect(0, 0, cw, ch));
    m_nTopRow = r;
    UpdateScrollSizes();
    const int bandWidth = std::min(std::max(m_nRowWidth, cw), kMaxCoordinate);
    if (r < old) {
        update(QRect(0, 0, bandWidth, h * (old - r)));
    } else {
        // From one pixel above the first row that is no longer wholly visible to the bottom.
        const int whole = std::max(1, h) * (ch / std::max(1, h)) - h * (r - old);
        // For rows of 20, a client height of 110 and a move of two rows down, whole is 20 * 5 - 40
        // = 60 and the band starts at 59.
        const int top = std::max(0, whole - 1);
        update(QRect(0, top, bandWidth, std::max(0, ch - top)));
    }
}

void CRowView::SetActiveRow(int r, bool force, bool noScroll)
{
    if (!m_pSelection)
        return;
    const int count = GetRowCount();
    // Callers rely on this clamp: the keys pass c - jump or c + 1 without checking the ends of the
    // list.
    r = std::clamp(r, 0, std::max(0, count - 1));
    if (count == 0)
        return;
    const int c = m_pSelection->m_nCurrent;
    if (r == c)
        return;
    const int page = RowsPerPage();
    // The new row keeps the old one's distance from the top; never a negative distance, which
    // would scroll the new row out of a window of one or two rows.
    const int e = std::max(0, std::min(std::max(c - m_nTopRow, 1), page - 2));
    // Scrolls when the new row is at or above the top row, in the last two places of the page or
    // close to the end of the list. With top row 10, page 20 and current row 12, e is 2; going to
    // row 29 meets 29 >= 28 and puts row 27 on top.
    if (!noScroll && (r <= m_nTopRow || r >= m_nTopRow + page - 2 || count + e - r < page - 1 || force))
        ScrollToRow(r - e);
    // Comes after the scrolling, since InvalidateRows finds both rows' rectangles from the new top
    // row.
    m_pSelection->SetCurrent(r);
    // The current-row frame moves: both rows' marks at once.
    if (c >= 0)
        InvalidateRows(c, c, 1);
    InvalidateRows(r, r, 1);
}

void CRowView::OnVScroll(int action, int trackPosition)
{
    const int t = m_nTopRow;
    const int page = RowsPerPage();
    const int lastTop = std::max(0, GetRowCount() - page + 1);
    // One row less than the page, so a row of the old page stays in view as a point of reference.
    const int step = std::max(page - 1, 1);
    int target = t;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: target = std::max(0, t - 1); break;
    case QAbstractSlider::SliderSingleStepAdd: target = std::min(lastTop, t + 1); break;
    case QAbstractSlider::SliderPageStepSub: target = std::max(0, t - step); break;
    case QAbstractSlider::SliderPageStepAdd: target = std::min(lastTop, t + step); break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = lastTop; break;
    case QAbstractSlider::SliderMove:
        // Turns bar units back into rows, the reverse of the division in UpdateScrollSizes:
        // position 2000 at scale 24 is row 48000. The product is taken in 64 bits before the limit
        // is applied.
        target = std::max(0, int(std::min<long long>(lastTop, (long long)trackPosition * m_nScrollScale)));
        break;
    default: return;
    }
    if (target != t) {
        ScrollToRow(target);
        if (m_bShiftDown)
            ExtendSelectionToCurrent();
    }
    UpdateScrollSizes();
    // The bar shows where the view went, not where the action would have put it.
    m_bSettingScroll = true;
    // Qt copies the slider position into the value when the signal handler returns, so the
    // position is first set back to the value UpdateScrollSizes chose.
    m_pVScrollBar->setSliderPosition(m_pVScrollBar->value());
    m_bSettingScroll = false;
}

void CRowView::ExtendSelectionToCurrent()
{
    // Relies on m_nShiftAnchor, set when Shift goes down and by moves and clicks made without it.
    if (m_pSelection && m_pSelection->m_nCurrent >= 0)
        m_pSelection->AddRange(m_nShiftAnchor, m_pSelection->m_nCurrent);
}

void CRowView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    const int bar = ScrollBarWidth();
    m_pVScrollBar->setGeometry(width() - bar, 0, bar, ClientHeight());
    if (!m_pSelection || IsFrameMinimized())
        return;
    UpdateScrollSizes();
    const int c = m_pSelection->m_nCurrent;
    if (c >= 0) {
        // Made active again, kept in view.
        m_pSelection->m_nCurrent = -1;
        SetActiveRow(c);
        // On an empty list SetActiveRow returns without setting a row; this puts the old number
        // back in place of -1.
        if (m_pSelection->m_nCurrent != c)
            m_pSelection->SetCurrent(c);
    }
}

// ---- painting and idle completion ---------------------------------------------------------------

void CRowView::paintEvent(QPaintEvent* event)
{
    // Kept for OnDraw, which receives only the painter and needs the region to limit its rows.
    m_paintRegion = event->region();
    if (m_immediate.first >= 0) {
        QPainter dc(this);
        for (int row = m_immediate.first; row <= m_immediate.last; ++row)
            DrawRow(dc, row, (row - m_nTopRow) * m_nRowHeight, m_immediate.mode);
        return;
    }
    View::paintEvent(event);
    // Nothing erased; the rows queued by the paint follow at idle time.
    theApp.m_bMoreIdle = true;
}

void CRowView::OnDraw(QPainter& dc)
{
    // Measured at each paint, so the row positions below and the scrolling that follows use the
    // current height.
    const QSize size = GetRowSize(this);
    m_nRowWidth = size.width();
    m_nRowHeight = size.height();
    const int count = GetRowCount();
    if (count == 0 || m_nRowHeight <= 0) {
        DrawRow(dc, 0, 0, ROW_FAST);
        return;
    }
    const QRect clip = m_paintRegion.boundingRect();
    int first = 0, last = 0;
    RowsInRect(clip, first, last, true);
    // The loop ends at the bottom of the clip or after one extra call with row equal to count,
    // which stands for the space below the last row.
    for (int row = first;; ++row) {
        const long long y = (long long)(row - m_nTopRow) * m_nRowHeight;
        if (y > clip.bottom() || y > kMaxCoordinate)
            break;
        if (row >= count) {
            DrawRow(dc, count, int(y), ROW_FAST);
            break;
        }
        // Queued before the fast drawing, so that OnIdleUpdate comes back to this row and draws it
        // in full.
        m_pendingRows.AddRange(row, row);
        DrawRow(dc, row, int(y), ROW_FAST);
    }
}

void CRowView::OnIdleUpdate()
{
    if (IsFrameMinimized()) {
        m_pendingRows.RemoveAll(false);
        return;
    }
    CRangeSet::RangePosition pos = m_pendingRows.GetHeadPosition();
    std::int32_t first = 0, last = 0, value = 0;
    if (!m_pendingRows.GetNext(pos, first, last, value))
        return;
    // One row per call, with another idle turn requested after it, so input can be handled between
    // slow rows.
    UpdateRow(first);
    theApp.m_bMoreIdle = true;
    // Removed even if UpdateRow drew nothing because the row had left the window; otherwise the
    // queue would never run empty.
    m_pendingRows.Remove(first, first);
}

// ---- document -----------------------------------------------------------------------------------

void CRowView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    const QSize size = GetRowSize(this);
    m_nRowWidth = size.width();
    m_nRowHeight = size.height();
    // Needs the row height set just above, as UpdateScrollSizes returns at once while it is 0.
    UpdateScrollSizes();
}

void CRowView::OnUpdate(View*, LPARAM, Object* pHint)
{
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    if (!hint || hint->last < hint->first)
        return;
    switch (hint->kind) {
    case HINT_SELECTION_CHANGED:
        InvalidateRows(hint->first, hint->last, 1);
        break;
    case HINT_RECORD_CHANGED:
    case HINT_RECORD_THUMB_CHANGED:
    case HINT_RECORD_DELETED:
        if (const int row = RowOfRecord(hint->first); row >= 0)
            InvalidateRows(row, row, 0);
        break;
    case HINT_RECORD_ADDED: {
        // A run of new records may be announced at once: each of its rows is drawn again.
        UpdateScrollSizes();
        const int a = RowOfRecord(hint->first);
        // Either end of the run may have no row here. With a = -1 and b = 7 the range below
        // becomes 7 to 7, and with both negative nothing is drawn.
        const int b = hint->last == hint->first ? a : RowOfRecord(hint->last);
        if (a >= 0 || b >= 0)
            InvalidateRows(std::min(a < 0 ? b : a, b < 0 ? a : b), std::max(a, b), 0);
        break;
    }
    case HINT_RELOAD_ALL:
    case HINT_DATABASE_CHANGED:
        UpdateScrollSizes();
        // Does nothing when the top row is already 0, so the update below is needed to redraw
        // everything. The queue is emptied because its row numbers belong to the old contents.
        ScrollToRow(0);
        m_pendingRows.RemoveAll(false);
        update();
        break;
    case HINT_MAKE_CURRENT:
        if (const int row = RowOfRecord(hint->first); row >= 0)
            ScrollToRow(row);
        break;
    default:
        break;
    }
}

// ---- keys and mouse -----------------------------------------------------------------------------

void CRowView::keyPressEvent(QKeyEvent* event)
{
    if (!m_pSelection) {
        View::keyPressEvent(event);
        return;
    }
    const int c = m_pSelection->m_nCurrent;
    const int page = RowsPerPage();
    // Three quarters of a page, so a page of 20 moves the current row by 15 and part of the old
    // page usually stays in view.
    const int jump = std::max(page * 3 / 4, 1);
    int target = 0;
    switch (event->key()) {
    case Qt::Key_Shift:
        m_bShiftDown = true;
        // A range begins at the current row, or at row 0 when there is none.
        m_nShiftAnchor = std::max(c, 0);
        return;
    case Qt::Key_Escape:
        m_pSelection->RemoveAll(true);
        m_pSelection->SetCurrent(-1);
        return;
    case Qt::Key_Space:
        if (c >= 0) {
            m_pSelection->ToggleRange(c, c);
            m_nShiftAnchor = c;
        }
        return;
    case Qt::Key_PageUp: target = c - jump; break;
    case Qt::Key_PageDown: target = c + jump; break;
    case Qt::Key_End: target = GetRowCount() - 1; break;
    case Qt::Key_Home: target = 0; break;
    case Qt::Key_Up: target = c - 1; break;
    case Qt::Key_Down: target = c + 1; break;
    case Qt::Key_Left:
    case Qt::Key_Right: {
        const int action = event->key() == Qt::Key_Left ? QAbstractSlider::SliderSingleStepSub : QAbstractSlider::SliderSingleStepAdd;
        // Queued, so the horizontal scroll runs after this key event is finished; Qt drops the
        // call if the view is destroyed first.
        QMetaObject::invokeMethod(this, [this, action] { OnHScroll(action, 0); }, Qt::QueuedConnection);
        return;
    }
    default:
        View::keyPressEvent(event);
        return;
    }
    SetActiveRow(target, false, false);
    if (m_bShiftDown)
        ExtendSelectionToCurrent();
    else
        m_nShiftAnchor = std::max(m_pSelection->m_nCurrent, 0);
    UpdateScrollSizes();
}

void CRowView::keyReleaseEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Shift) {
        m_bShiftDown = false;
    } else if (event->key() == Qt::Key_Escape && m_pSelection) {
        m_pSelection->RemoveAll(true);
        m_pSelection->SetCurrent(-1);
    } else {
        View::keyReleaseEvent(event);
    }
}

void CRowView::mousePressEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || !m_pSelection) {
        View::mousePressEvent(event);
        return;
    }
    setFocus(Qt::MouseFocusReason);
    const QPoint point = event->position().toPoint();
    int first = 0, last = 0;
    // A rectangle of one pixel with partial rows gives the row under the pointer: y 45 at height
    // 20 and top row 5 is row 7.
    RowsInRect(QRect(point, QSize(1, 1)), first, last, true);
    const int row = first;
    // A click below the last row (or on an empty list) selects nothing and keeps the selection.
    if (row >= 0 && row < GetRowCount()) {
        // Without scrolling, so the clicked row stays under the pointer.
        SetActiveRow(row, false, true);
        if (event->modifiers() & Qt::ShiftModifier)
            m_pSelection->AddRange(m_nShiftAnchor, row);
        else if (event->modifiers() & Qt::ControlModifier)
            m_pSelection->ToggleRange(row, row);
        else if (!m_pSelection->Contains(row)) {
            // Reached only for a row that is not selected. A plain click on a selected row keeps
            // the whole selection.
            m_pSelection->RemoveAll(true);
            m_pSelection->AddRange(row, row);
        }
    }
    // Shift clicks leave the anchor alone, so several in a row all reach from the same starting
    // row.
    if (!(event->modifiers() & Qt::ShiftModifier))
        m_nShiftAnchor = std::max(m_pSelection->m_nCurrent, 0);
}

// ---- record commands ----------------------------------------------------------------------------

void CRowView::OnRecordCommand(unsigned id)
{
    if (!m_pSelection)
        return;
    const int c = m_pSelection->m_nCurrent;
    switch (id) {
    case ID_RECORD_FIRST: SetActiveRow(0); break;
    case ID_RECORD_LAST: SetActiveRow(GetRowCount() - 1); break;
    case ID_RECORD_NEXT: SetActiveRow(c + 1); break;
    case ID_RECORD_PREV: SetActiveRow(c - 1); break;
    default: return;
    }
    UpdateScrollSizes();
}

bool CRowView::IsRecordCommandEnabled(unsigned id) const
{
    const int count = GetRowCount();
    if (theApp.IsBusy() || !m_pSelection || count == 0)
        return false;
    const int c = m_pSelection->m_nCurrent;
    switch (id) {
    case ID_RECORD_FIRST: return c != 0;
    // With no current row, first and last are still offered, while next and previous need a row to
    // start from.
    case ID_RECORD_LAST: return c < count - 1 || c < 0;
    case ID_RECORD_NEXT: return c >= 0 && c < count - 1;
    case ID_RECORD_PREV: return c >= 1;
    default: return false;
    }
}

// ---- texts --------------------------------------------------------------------------------------

QString CRowView::ExpandMacros(const QString& text) const
{
    QString out;
    out.reserve(text.size());
    CKesDoc* doc = GetDocument();
    for (qsizetype i = 0; i < text.size(); ++i) {
        const QChar ch = text[i];
        // Only a percent sign directly before a letter starts a macro; "50%" and "100 % wool" pass
        // through unchanged.
        if (ch != u'%' || i + 1 >= text.size() || !text[i + 1].isLetter()) {
            out += ch;
            continue;
        }
        const QChar letter = text[++i];
        switch (letter.unicode()) {
        case 'C':
        case 'c': out += doc ? doc->GetTitle() : QString(); break;
        case 'N': out += QString::number(m_nFirstRecord); break;
        case 'n': out += QString::number(m_nLastRecord); break;
        case 'P':
        // The page index counts from 0: index 0 of 3 pages reads "1 / 3".
        case 'p': out += QStringLiteral("%1 / %2").arg(m_nPageIndex + 1).arg(m_nPageCount); break;
        case 'F': out += QStringLiteral("[Sample 1st rec/pg]"); break;
        case 'f': out += QStringLiteral("[Sample last rec/pg]"); break;
        case 'X':
        case 'x': break;
        default:
            // An unknown letter loses its percent sign and gets a space instead, so "%q" becomes "
            // q".
            out += u' ';
            out += letter;
            break;
        }
    }
    return out;
}

namespace {

// Whether text drawn with flags fits rect.
bool Fits(QPainter& dc, const QString& text, const QRect& rect, int flags)
{
    // Measured in the real width but with a very tall rectangle, so wrapped text reports its full
    // height instead of being limited by rect. For a single line only the width decides.
    const QRect measured = dc.boundingRect(QRect(rect.topLeft(), QSize(rect.width(), kMaxCoordinate)), flags, text);
    if (flags & Qt::TextSingleLine)
        return measured.width() <= rect.width();
    return measured.width() <= rect.width() && measured.height() <= rect.height();
}

}  // namespace

QString CRowView::FitText(QPainter& dc, const QString& text, const QRect& rect, int flags) const
{
    const bool single = (flags & Qt::TextSingleLine) != 0;
    return FitTextWith(text, m_strEllipsis, single, [&](const QString& t) { return Fits(dc, t, rect, flags); });
}

QString CRowView::FitTextByWalk(QPainter& dc, const QString& text, const QRect& rect, int flags) const
{
    // Passes false for single whatever the flags say, which is the only difference from FitText;
    // the fit test itself still uses the flags.
    return FitTextWith(text, m_strEllipsis, false, [&](const QString& t) { return Fits(dc, t, rect, flags); });
}
