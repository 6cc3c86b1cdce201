/*
 * Shows the records of the document's main set as grid rows and handles their painting, sideways
 * scrolling, commands and printing. A row number is a position in the set, and the selected and
 * current rows live in the document's selection, reached through m_pSelection once OnInitialUpdate
 * has run. Column positions come from the header in the parent frame, which is moved left as
 * m_nHScroll, the first shown column, grows. Many commands end in calls on the document, and its
 * hints arrive in OnUpdate. The s_ hooks, when set, take the place of the dialog and the windows
 * opened from here.
 */
#include "GridView.h"

#include "GridFrame.h"
#include "GotoRecordDlg.h"
#include "GridHeaderBar.h"
#include "PrintRangeDlg.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "document/RecordDrag.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/MessageBox.h"

#include <QAbstractSlider>
#include <QDropEvent>
#include <QMimeData>
#include <QFontMetrics>
#include <QKeyEvent>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>

#include <algorithm>

using platform::framework::LPARAM;
using platform::framework::Object;
using platform::framework::View;

std::function<int(CKesDoc*, int)> CGridView::s_askRecordNumber;
std::function<void(CKesDoc*)> CGridView::s_openInfoSheet;
std::function<void(CKesDoc*)> CGridView::s_openThumbnails;

namespace {
constexpr int kMarkOffset = 32;  // a frame side drawn this far off the visible edge
}

CGridView::CGridView()
{
    m_pHScrollBar = new QScrollBar(Qt::Horizontal, this);
    m_pHScrollBar->setRange(0, 0);
    m_pHScrollBar->setTracking(false);
    // SliderMove is left out because a dragged thumb scrolls the columns when it is let go,
    // through sliderReleased below. m_bSettingHScroll keeps a change the view itself makes to the
    // bar from being taken for the user's.
    connect(m_pHScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (!m_bSettingHScroll && action != QAbstractSlider::SliderMove)
            OnHScroll(action, m_pHScrollBar->sliderPosition());
    });
    connect(m_pHScrollBar, &QAbstractSlider::sliderReleased, this, [this] {
        if (!m_bSettingHScroll)
            OnHScroll(QAbstractSlider::SliderNoAction, m_pHScrollBar->sliderPosition());
    });
    m_gridFont = theApp.m_fontUI;

    using platform::framework::CmdUI;
    const auto notBusy = [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); };
    OnCommand(ID_GRID_DELETE_RECORDS, [this] { OnDeleteRecords(); });
    OnUpdateCommand(ID_GRID_DELETE_RECORDS, [this](CmdUI& ui) {
        CKesDoc* doc = GetDocument();
        // Enabled for selected rows or, with none selected, for a current row; a current row of -1
        // means there is none.
        ui.Enable(doc && !theApp.IsBusy() && !doc->m_bReadOnly && doc->m_mainSet.IsOpen() && doc->m_mainSet.CanUpdate() &&
                  GetRowCount() > 0 && (doc->m_selection.Count() > 0 || doc->m_selection.m_nCurrent >= 0));
    });
    OnCommand(ID_GRID_NEW_RECORD, [this] {
        if (CKesDoc* doc = GetDocument())
            doc->NewRecord();
    });
    OnUpdateCommand(ID_GRID_NEW_RECORD, [this](CmdUI& ui) { ui.Enable(CanAddRecords()); });
    OnCommand(ID_GRID_ADD_FILES, [this] { OnAddFiles(); });
    OnUpdateCommand(ID_GRID_ADD_FILES, [this](CmdUI& ui) { ui.Enable(CanAddRecords()); });
    OnCommand(ID_GRID_SELECT_NONE, [this] { OnSelectNone(); });
    OnUpdateCommand(ID_GRID_SELECT_NONE, notBusy);
    OnCommand(ID_GRID_GOTO_RECORD, [this] { OnGoToRecord(); });
    OnUpdateCommand(ID_GRID_GOTO_RECORD, notBusy);
    OnCommand(ID_GRID_SELECT_ALL, [this] { OnSelectAll(); });
    OnUpdateCommand(ID_GRID_SELECT_ALL, notBusy);
    OnCommand(ID_GRID_INVERT_SELECTION, [this] { OnInvertSelection(); });
    OnUpdateCommand(ID_GRID_INVERT_SELECTION, notBusy);
    OnCommand(ID_GRID_CLOSE_VIEW, [this] { OnCloseView(); });
    OnUpdateCommand(ID_GRID_CLOSE_VIEW, notBusy);
    // The application's list holds a plain pointer, so the destructor has to take it out again.
    theApp.m_gridViews.push_back(this);
}

CGridView::~CGridView()
{
    theApp.m_gridViews.remove(this);
}

CGridFrame* CGridView::GetGridFrame() const
{
    return dynamic_cast<CGridFrame*>(GetParentFrame());
}

CGridHeaderBar* CGridView::GetHeader() const
{
    const CGridFrame* frame = GetGridFrame();
    return frame ? frame->GetHeader() : nullptr;
}

// ---- rows ---------------------------------------------------------------------------------------

int CGridView::GetRowCount() const
{
    // A closed set counts as 0 rows, which lets callers use the count as their check before they
    // touch the records.
    CKesDoc* doc = GetDocument();
    return doc && doc->m_mainSet.IsOpen() ? doc->m_mainSet.GetCount() : 0;
}

int CGridView::RowOfRecord(std::int32_t id) const
{
    CKesDoc* doc = GetDocument();
    return id > 0 && doc && doc->m_mainSet.IsOpen() ? doc->m_mainSet.FindID(id) : -1;
}

int CGridView::GetColumnCount() const
{
    const CGridHeaderBar* header = GetHeader();
    return header ? header->GetColumnCount() : 0;
}

int CGridView::GetColumnsWidth(int n) const
{
    const CGridHeaderBar* header = GetHeader();
    return header ? header->GetColumnsWidth(n) : 0;
}

QSize CGridView::GetRowSize(QPaintDevice* device)
{
    const QFontMetrics metrics(m_gridFont, device);
    // The 10 extra pixels leave room for the marks: DrawRow keeps the text area 4 pixels off the
    // top and bottom, so a 15 pixel font gives a 25 pixel row with 17 for the text.
    return QSize(GetColumnsWidth(0), metrics.height() + 10);
}

int CGridView::ClientHeight() const
{
    // The scroll bar lies over the bottom of the view, so the rows have to end above it.
    return std::max(0, height() - m_pHScrollBar->sizeHint().height());
}

void CGridView::ChooseFont()
{
    if (!theApp.m_bScaleFont) {
        m_gridFont = theApp.m_fontUI;
        return;
    }
    // A view without a size yet is measured as 400 by 200. If no font comes back, the present one
    // stays.
    const int w = width() > 0 ? ClientWidth() : 400, h = height() > 0 ? ClientHeight() : 200;
    if (const QFont* font = theApp.GetFontForSize(w, h))
        m_gridFont = *font;
}

QColor CGridView::BandColour(int row) const
{
    const bool dark = theApp.m_bDarkBackground;
    // Rows alternate from row 0, which has the grey band. DrawMarks uses the same colour to wipe
    // out a mark, so both must agree.
    if (row % 2 == 0)
        return dark ? theApp.m_crGrey[4] : theApp.m_crGrey[1];
    return dark ? theApp.m_crFrame : theApp.m_crBackground;
}

QColor CGridView::BelowRowsColour() const
{
    return theApp.m_bDarkBackground ? theApp.m_crFrame : theApp.m_crBackground;
}

QString CGridView::ShortenText(const QFontMetrics& metrics, const QString& text, int room, const QString& ellipsis)
{
    if (metrics.horizontalAdvance(text) <= room)
        return text;
    // The longest prefix that fits with the ellipsis, by halving: a longer prefix is never
    // narrower.
    const int extra = metrics.horizontalAdvance(ellipsis);
    // The full text is known to be too wide, so hi starts one letter short of it. Mid is rounded
    // up so that lo moves on when hi is lo + 1; rounded down, the loop would not end. With 5
    // pixels a letter, an ellipsis of 10 and room for 30, eight letters try 4 (fits), 6 and 5 (too
    // wide) and keep 4. If no letter fits, the ellipsis stands alone.
    int lo = 0, hi = int(text.size()) - 1;
    while (lo < hi) {
        const int mid = (lo + hi + 1) / 2;
        if (metrics.horizontalAdvance(text.left(mid)) + extra <= room)
            lo = mid;
        else
            hi = mid - 1;
    }
    return text.left(lo) + ellipsis;
}

// ROW_FAST fills the band and the space around the rows and draws the marks without reading the
// record. ROW_FULL reads the record and draws the cell texts and the marks, and ROW_MARKS draws
// the marks alone.
void CGridView::DrawRow(QPainter& dc, int row, int y, int mode)
{
    const int count = GetRowCount();
    const int cw = ClientWidth(), ch = ClientHeight();
    const int h = std::max(1, m_nRowHeight);
    // A row number past the end is let through even above the visible area, because ROW_FAST uses
    // it to fill the space under the rows.
    if (y >= ch || (row < count && y + h <= 0))
        return;
    const QRect rowRect(0, y, std::min(m_nRowWidth, cw), h);
    switch (mode) {
    case ROW_FAST: {
        if (row < count)
            dc.fillRect(rowRect, BandColour(row));
        // Right of the columns, and below the last row.
        if (rowRect.width() < cw && row < count)
            dc.fillRect(QRect(rowRect.right() + 1, y, cw - rowRect.width(), h), BelowRowsColour());
        // The last row also clears what lies under it: with 3 rows of 25 pixels and row 2 at y 50,
        // the fill starts at 75. A row past the end fills from its own y, which also covers an
        // empty set.
        if (row >= count - 1) {
            const int from = row >= count ? y : y + h;
            if (from < ch)
                dc.fillRect(QRect(0, from, cw, ch - from), BelowRowsColour());
        }
        if (row < count)
            DrawMarks(dc, row, y);
        break;
    }
    case ROW_FULL: {
        if (row >= count)
            break;
        const QRect inner = rowRect.adjusted(2, 4, -2, -4);
        // An empty paint region means no limit, so the row is drawn in full.
        if (!inner.intersects(m_paintRegion.boundingRect()) && !m_paintRegion.isEmpty())
            break;
        const QColor band = BandColour(row);
        dc.setFont(m_gridFont);
        CKesDoc* doc = GetDocument();
        const CGridHeaderBar* header = GetHeader();
        // GetFieldText takes no row number: it depends on the set having been moved to this row
        // first.
        if (doc && header && doc->m_mainSet.MoveToPosition(row)) {
            const QFontMetrics metrics(m_gridFont, dc.device());
            const QColor text = theApp.m_bDarkBackground ? QColor(Qt::white) : QColor(Qt::black);
            const int flags = Qt::AlignLeft | Qt::AlignVCenter | Qt::TextSingleLine;
            int x = 0;
            for (int c = m_nHScroll; c < header->GetColumnCount() && x < cw; ++c) {
                const HeaderColumn column = header->GetColumn(c);
                // DrawMarks steps by the same width, the larger of the column's own and its
                // laid-out one; if the two differed, the lines would drift away from the texts.
                const int w = std::max(column.width, column.right - column.left);
                // QRect corners are inclusive, hence the extra -1. A column 100 wide at x 0 has
                // its text from 4 to 93, clear of the lines DrawMarks puts at 97 and 98.
                const QRect cell(QPoint(x + 4, inner.top()), QPoint(x + w - 6 - 1, inner.bottom()));
                if (cell.width() > 0) {
                    const QString shown = ShortenText(metrics, doc->m_mainSet.GetFieldText(column.field), cell.width(), m_strEllipsis);
                    dc.fillRect(cell, band);
                    dc.setPen(Qt::black);
                    // The black shadow goes first, one pixel right and down, so that the text
                    // proper lies on top of it.
                    dc.drawText(cell.translated(1, 1), flags, shown);
                    dc.setPen(text);
                    dc.drawText(cell, flags, shown);
                }
                x += w;
            }
        }
        DrawMarks(dc, row, y);
        break;
    }
    case ROW_MARKS:
        if (row < count)
            DrawMarks(dc, row, y);
        break;
    default:
        break;
    }
}

void CGridView::DrawMarks(QPainter& dc, int row, int y)
{
    const int cw = ClientWidth(), ch = ClientHeight();
    const int h = std::max(1, m_nRowHeight);
    const QRect rowRect = QRect(0, y, std::min(m_nRowWidth, cw), h).intersected(QRect(0, 0, cw, ch));
    if (rowRect.isEmpty() || !m_pSelection)
        return;
    const QColor band = BandColour(row);
    const CGridHeaderBar* header = GetHeader();
    const bool scrolled = m_nHScroll > 0;
    const bool more = header && m_nHScroll < header->GetLastFirstColumn();
    QRect outer = rowRect.adjusted(2, 2, -2, -2);
    // Where columns continue beyond the edge, that side of the frame is pushed out of sight and
    // the row looks open there: in a client 500 wide the right side goes to 532.
    if (scrolled)
        outer.setLeft(-kMarkOffset);
    if (more)
        outer.setRight(cw + kMarkOffset);
    dc.setBrush(Qt::NoBrush);
    // Both frames are drawn for a row in either state. One that does not apply takes the band
    // colour, which wipes out an earlier mark. A row can be current and selected at once, white
    // outside and red two pixels further in.
    dc.setPen(QPen(m_pSelection->m_nCurrent == row ? QColor(Qt::white) : band, 0));
    // With a pen this thin, drawRect covers one pixel more than the rectangle's width and height,
    // which the -1 takes back.
    dc.drawRect(outer.adjusted(0, 0, -1, -1));
    const QRect inner = outer.adjusted(2, 2, -2, -2);
    dc.setPen(QPen(m_pSelection->IsSelected(row) ? QColor(255, 0, 0) : band, 0));
    dc.drawRect(inner.adjusted(0, 0, -1, -1));
    if (!header)
        return;
    const QColor grey = theApp.m_bDarkBackground ? theApp.m_crGrey[2] : theApp.m_crGrey[1];
    int x = 0;
    for (int c = m_nHScroll; c < header->GetColumnCount() && x < rowRect.right(); ++c) {
        const HeaderColumn column = header->GetColumn(c);
        x += std::max(column.width, column.right - column.left);
        dc.setPen(QPen(Qt::black, 0));
        dc.drawLine(x - 3, rowRect.top(), x - 3, rowRect.bottom());
        dc.setPen(QPen(grey, 0));
        dc.drawLine(x - 2, rowRect.top(), x - 2, rowRect.bottom());
    }
}

// ---- start and hints ------------------------------------------------------------------------------

void CGridView::OnInitialUpdate()
{
    ChooseFont();
    if (CKesDoc* doc = GetDocument())
        m_pSelection = &doc->m_selection;
    // The header must exist before the columns are built, and the columns before the base class
    // starts, so that GetRowSize and UpdateScrollSizes find their widths if called from there.
    if (CGridFrame* frame = GetGridFrame()) {
        frame->OnCreate();
        frame->BuildColumns(false);
    }
    setAcceptDrops(true);
    CRowView::OnInitialUpdate();
}

void CGridView::dragEnterEvent(QDragEnterEvent* event)
{
    const QMimeData* data = event->mimeData();
    // Files may be dropped here, records may not; dropEvent refuses the latter again.
    if (!IsRecordDrag(data) && data->hasUrls())
        event->acceptProposedAction();
}

void CGridView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt sends moves to a widget that accepted the enter event, so the data needs no second look.
    event->acceptProposedAction();
}

void CGridView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (IsRecordDrag(data)) {
        event->ignore();
        return;
    }
    event->acceptProposedAction();
    if (CKesDoc* doc = GetDocument())
        doc->AddDroppedFiles(DroppedFilePaths(data));
}

void CGridView::OnUpdate(View* pSender, LPARAM lHint, Object* pHint)
{
    if (const auto* hint = dynamic_cast<const CRangeHint*>(pHint)) {
        switch (hint->kind) {
        case HINT_FIELD_LAYOUT_CHANGED:
            if (CGridFrame* frame = GetGridFrame()) {
                // Saved first, because BuildColumns empties the header and reads the layout back
                // from the document: an order or width not yet stored would be lost.
                frame->SaveColumnLayout();
                frame->BuildColumns(true);
            }
            m_pendingRows.RemoveAll(false);
            update();
            break;
        case HINT_DROP_BITMAPS:
            ChooseFont();
            if (CGridHeaderBar* header = GetHeader())
                header->LayoutColumns(false);
            update();
            break;
        case HINT_RELOAD_ALL:
        case HINT_RECORD_DELETED:
            UpdateSortMarks();
            break;
        default:
            break;
        }
    }
    // The base class gets the hint in each case, after the header and font here are up to date.
    CRowView::OnUpdate(pSender, lHint, pHint);
}

void CGridView::resizeEvent(QResizeEvent* event)
{
    CRowView::resizeEvent(event);
    const int bar = m_pHScrollBar->sizeHint().height();
    m_pHScrollBar->setGeometry(0, height() - bar, ClientWidth(), bar);
    // The font may depend on the view's size, so it is chosen again before the repaint.
    ChooseFont();
    update();
    if (CGridHeaderBar* header = GetHeader()) {
        header->LayoutColumns(false);
        header->update();
    }
}

void CGridView::OnActivateView(bool activate, View*, View*)
{
    if (CKesDoc* doc = GetDocument(); activate && doc)
        doc->m_selection.SetCurrent(doc->m_selection.m_nCurrent);
}

// ---- horizontal scrolling -----------------------------------------------------------------------

void CGridView::UpdateScrollSizes()
{
    CRowView::UpdateScrollSizes();
    CGridHeaderBar* header = GetHeader();
    if (!header || header->GetColumnCount() == 0)
        return;
    const int last = header->GetLastFirstColumn();
    // HScrollToColumn raises and clears this same flag, so the flag is lowered before that call
    // and raised anew after it instead of being held throughout.
    m_bSettingHScroll = true;
    m_pHScrollBar->setRange(0, last);
    m_pHScrollBar->setPageStep(std::max(1, header->GetVisibleColumnCount()));
    m_bSettingHScroll = false;
    // A wider view or narrower columns can lower the last column allowed at the left edge; a
    // position beyond it is pulled back.
    if (m_nHScroll > last)
        HScrollToColumn(last);
    m_bSettingHScroll = true;
    m_pHScrollBar->setValue(m_nHScroll);
    m_bSettingHScroll = false;
}

void CGridView::HScrollToColumn(int column)
{
    CGridHeaderBar* header = GetHeader();
    if (!header || column < 0 || column >= header->GetColumnCount())
        return;
    const int oldLeft = header->GetColumn(m_nHScroll).left;
    m_nHScroll = column;
    // The header's visible right edge counts the scroll offset: laid out, moved, laid out
    // against its new place, and moved again.
    header->LayoutColumns(false);
    const platform::framework::ChildFrame* frame = GetParentFrame();
    if (!frame || !frame->isMaximized())
        header->move(-header->GetColumn(column).left, 0);
    header->LayoutColumns(false);
    const int newLeft = header->GetColumn(column).left;
    header->move(-newLeft, 0);
    header->update();
    m_bSettingHScroll = true;
    m_pHScrollBar->setValue(column);
    m_bSettingHScroll = false;
    // Pixels already painted are shifted and the uncovered strip is repainted: going from a left
    // edge of 0 to 120 moves them 120 to the left. Passing a rectangle also keeps Qt from moving
    // the child widgets, such as the scroll bar.
    if (oldLeft != newLeft)
        scroll(oldLeft - newLeft, 0, QRect(0, 0, ClientWidth(), ClientHeight()));
}

void CGridView::OnHScroll(int action, int trackPosition)
{
    CGridHeaderBar* header = GetHeader();
    if (!header || header->GetColumnCount() == 0)
        return;
    const int last = header->GetLastFirstColumn();
    // A page is one column less than the difference, so a column stays in view as a guide, but at
    // least 1. A count of 8 with m_nHScroll at 3 gives 5, so a page of 4, and paging right aims at
    // column 7 before the clamp.
    int fit = header->GetVisibleColumnCount() - m_nHScroll;
    if (fit > 1)
        --fit;
    fit = std::max(fit, 1);
    int target = m_nHScroll;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: target -= 1; break;
    case QAbstractSlider::SliderSingleStepAdd: target += 1; break;
    case QAbstractSlider::SliderPageStepSub: target -= fit; break;
    case QAbstractSlider::SliderPageStepAdd: target += fit; break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = last; break;
    case QAbstractSlider::SliderNoAction: target = trackPosition; break;  // the thumb let go
    default: return;
    }
    target = std::clamp(target, 0, last);
    if (target != m_nHScroll)
        HScrollToColumn(target);
    m_bSettingHScroll = true;
    // Qt has already moved the slider position when it reports an action; this puts the column
    // really reached in its place, also when the target was clamped or did not change.
    m_pHScrollBar->setSliderPosition(m_nHScroll);
    m_bSettingHScroll = false;
}

void CGridView::OnColumnsChanged(int first, int last)
{
    // The header or its field list may have the focus; taking it brings the keys back to the grid.
    setFocus();
    UpdateScrollSizes();
    CGridHeaderBar* header = GetHeader();
    if (!header || first < 0 || last < first || last >= header->GetColumnCount())
        return;
    UpdateSortMarks();
    // Header positions count from the first column of all, so the left edge of the first shown one
    // is taken off. With a shift of 120, a column from 300 to 380 is repainted from 180 to 260.
    const int shift = header->GetColumn(m_nHScroll).left;
    const int left = std::max(0, header->GetColumn(first).left - shift);
    const int right = header->GetColumn(last).right - shift;
    m_pendingRows.RemoveAll(false);
    update(QRect(QPoint(left, 0), QPoint(std::max(left, right), ClientHeight())));
}

void CGridView::OnSortRequest(int)
{
    setFocus();
    if (CKesDoc* doc = GetDocument())
        doc->SortRecords();
    UpdateSortMarks();
}

void CGridView::UpdateSortMarks()
{
    CGridHeaderBar* header = GetHeader();
    CKesDoc* doc = GetDocument();
    if (!header || !doc)
        return;
    const CKesSet& set = doc->m_mainSet;
    for (int c = 0; c < header->GetColumnCount(); ++c) {
        const HeaderColumn column = header->GetColumn(c);
        unsigned icon = CHeaderBar::IDI_SORT_NONE;
        for (int k = 0; k < set.m_sortFields.size(); ++k) {
            if (set.m_sortFields[k] == column.field) {
                // A sort field without a stored order counts as ascending: fields {5, 2} with
                // orders {0} mark 5 as descending and 2 as ascending.
                const bool ascending = k >= set.m_sortOrders.size() || set.m_sortOrders[k] != 0;
                icon = ascending ? CHeaderBar::IDI_SORT_ASCENDING : CHeaderBar::IDI_SORT_DESCENDING;
                break;
            }
        }
        // Field and width are handed back unchanged; the icon is what this call replaces.
        header->SetColumn(c, column.field, theApp.GetSharedIcon(icon), column.width);
    }
    header->update();
}

std::int32_t CGridView::GetTopRecordID() const
{
    CKesDoc* doc = GetDocument();
    if (!doc || GetRowCount() == 0)
        return -1;
    // The set is asked only when there are rows; without any the answer is -1.
    return doc->m_mainSet.GetIDAt(m_nTopRow);
}

// ---- keys and mouse -----------------------------------------------------------------------------

void CGridView::keyPressEvent(QKeyEvent* event)
{
    if (event->key() == Qt::Key_Return || event->key() == Qt::Key_Enter) {
        OnOpenInfoSheet();
        return;
    }
    CRowView::keyPressEvent(event);
}

void CGridView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() != Qt::LeftButton || theApp.IsBusy())
        return;
    int first = 0, last = 0;
    RowsInRect(QRect(event->position().toPoint(), QSize(1, 1)), first, last, true);
    // A double click outside the rows opens nothing.
    if (first < 0 || first >= GetRowCount())
        return;
    // OnOpenInfoSheet passes on just the document, so the clicked row must be made active before
    // it is called.
    SetActiveRow(first, false, true);
    OnOpenInfoSheet();
}

// ---- commands -----------------------------------------------------------------------------------

bool CGridView::CanAddRecords() const
{
    const CKesDoc* doc = GetDocument();
    return doc && doc->CanAddRecords();
}

void CGridView::OnAddFiles()
{
    if (CKesDoc* doc = GetDocument())
        doc->AddFiles(nullptr);
}

void CGridView::OnDeleteRecords()
{
    if (CKesDoc* doc = GetDocument())
        doc->DeleteSelectedRecords(true);
}

void CGridView::OnSelectNone()
{
    if (!m_pSelection)
        return;
    m_pSelection->RemoveAll(true);
    // Removing the ranges is not enough: the current row is kept apart from them, and -1 means
    // none.
    m_pSelection->SetCurrent(-1);
    update();
}

void CGridView::OnSelectAll()
{
    if (m_pSelection && GetRowCount() > 0)
        m_pSelection->AddRange(0, GetRowCount() - 1);
}

void CGridView::OnInvertSelection()
{
    if (m_pSelection && GetRowCount() > 0)
        m_pSelection->ToggleRange(0, GetRowCount() - 1);
}

void CGridView::OnCloseView()
{
    CKesDoc* doc = GetDocument();
    // If this is the document's last frame, the thumbnails are opened first, so that the
    // collection still has a window when this one closes.
    if (doc && doc->Frames().size() <= 1) {
        if (s_openThumbnails)
            s_openThumbnails(doc);
        else
            doc->OnViewThumbnails();
    }
    // The close is queued because closing at once could destroy this view while its own command is
    // still running.
    if (platform::framework::ChildFrame* frame = GetParentFrame())
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

bool CGridView::GoToRecord(int n)
{
    // Record numbers start at 1 and rows at 0, so record 1 is row 0. With no rows each number is
    // refused.
    if (n < 1 || n > GetRowCount()) {
        platform::framework::MessageBoxId(IDS_GOTO_OUT_OF_RANGE, platform::framework::MB_OK | platform::framework::MB_ICONEXCLAMATION, n);
        return false;
    }
    SetActiveRow(n - 1, true, false);
    UpdateScrollSizes();
    return true;
}

void CGridView::OnGoToRecord()
{
    int n = 0;
    bool ok = false;
    if (s_askRecordNumber) {
        n = s_askRecordNumber(GetDocument(), 1);
        // The hook says "cancelled" with 0. The dialog has its own result for that, so a 0 typed
        // there goes on to GoToRecord and brings up the range message.
        ok = n != 0;
    } else {
        CGotoRecordDlg dlg(this);
        dlg.m_nRecord = 1;
        ok = dlg.DoModal() == platform::framework::IDOK;
        n = dlg.m_nRecord;
    }
    if (ok)
        GoToRecord(n);
}

void CGridView::OnOpenInfoSheet()
{
    if (theApp.IsBusy())
        return;
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    if (s_openInfoSheet)
        s_openInfoSheet(doc);
    else
        doc->OnViewInfoSheet();
}

// ---- printing -----------------------------------------------------------------------------------

bool CGridView::PrintOptions()
{
    // Cleared at the start, so that a print given up below does not carry over the restore request
    // of an earlier one.
    m_bRestoreAfterPrint = false;
    CKesDoc* doc = GetDocument();
    if (!doc)
        return false;
    // Saved before the choices are asked for; OnPrintDone puts it back when m_bRestoreAfterPrint
    // is set.
    m_savedSelection.Save(doc->m_selection);
    const int count = GetRowCount();
    if (count == 0)
        return false;
    const int selected = PrintSelectedCount(doc->m_selection);
    PrintChoices choices;
    if (!AskPrintChoices(this, true, count, selected, choices))
        return false;
    m_nPageOrder = choices.collate;
    const int range = choices.range;
    const int style = choices.style;
    // Either style is set here: a cancelled Info Sheet print never leaves its mode behind.
    m_bInfoSheetMode = style == 1;
    CRangeSet& printRange = m_infoSheet.m_printRange;
    // The range to print starts as a copy of the selection, leaving the selection itself
    // unchanged. Choice 1 widens it to all rows, 0 to 9 for 10 records. Otherwise a selection is
    // printed as it is, and with none the current row is added: current row 4 gives the range 4 to
    // 4.
    printRange.Copy(doc->m_selection);
    const bool hasSelection = printRange.RangeCount() > 0;
    if (range == 1)
        printRange.AddRange(0, count - 1);
    else if (hasSelection || doc->m_selection.m_nCurrent < 0)
        m_bRestoreAfterPrint = true;
    else
        printRange.AddRange(doc->m_selection.m_nCurrent, doc->m_selection.m_nCurrent);
    if (printRange.RangeCount() == 0) {
        // Stored as "the selected records, without asking", with nothing selected or current.
        platform::framework::MessageBoxId(IDS_PRINT_NOTHING_SELECTED, platform::framework::MB_OK | platform::framework::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

bool CGridView::OnPreparePrinting(platform::framework::PrintInfo& info)
{
    // The choices come first, since they fill the range and mode of the print; a refusal ends it
    // before the base class prepares anything.
    if (!PrintOptions())
        return false;
    return CRowView::OnPreparePrinting(info);
}

void CGridView::OnPrintDone()
{
    CKesDoc* doc = GetDocument();
    if (m_bRestoreAfterPrint && doc) {
        m_savedSelection.Restore(doc);
        // Lowered after the restore, so a second call does not bring the old selection back over a
        // newer one.
        m_bRestoreAfterPrint = false;
        UpdateScrollSizes();
    }
}

void CGridView::OnFilePrintPreview()
{
    theApp.RunPrintPreview(this, m_bRemaximize);
}

void CGridView::OnEndPrintPreview()
{
    CRowView::OnEndPrintPreview();
    // This is the same flag that RunPrintPreview was given, so it must keep its value for as long
    // as the preview is open.
    CKesApp::RemaximizeAfterPreview(this, m_bRemaximize);
}
