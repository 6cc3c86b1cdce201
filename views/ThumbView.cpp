/*
 * Shows a collection's records as a scrolling grid of thumbnails, follows document changes and
 * prints the grid or info sheets. Layout() turns the client size into columns, rows and a scroll
 * range; m_nTopCell, kept at the start of a row, then decides which record each cell shows.
 * Painting draws the pictures at hand and queues the other cells in m_pendingCells, which the idle
 * handler loads and paints one per pass. m_emptyCells remembers positions without a picture, so
 * document hints trim it when records move. During a print run m_bPrinting switches the same cell
 * drawing to page geometry.
 */
#include "ThumbView.h"

#include "PixelLine.h"
#include "PrintRangeDlg.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"
#include "document/ThumbCache.h"
#include "media/DIB.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"

#include <QAbstractSlider>
#include <QFontMetrics>
#include <QImage>
#include <QPaintDevice>
#include <QPaintEvent>
#include <QPainter>
#include <QPainterPath>
#include <QScrollBar>

#include <algorithm>
#include <limits>

using platform::framework::LPARAM;
using platform::framework::LRESULT;
using platform::framework::Object;
using platform::framework::PrintInfo;
using platform::framework::View;
using platform::framework::WPARAM;

namespace {

// A cell that would begin beyond this coordinate gets an empty rectangle from SlotRect, and the
// drawing code skips it.
constexpr int kMaxCoordinate = 32766;
constexpr int kPrintThumbSize = 128;
constexpr int kPrintCellGap = 8;    // pixels between printed cells, before scaling

// A 1-pixel rectangle outline just inside r.
void Outline(QPainter& dc, const QRect& r, const QColor& colour)
{
    if (r.width() < 1 || r.height() < 1)
        return;
    dc.setPen(QPen(colour, 0));
    dc.setBrush(Qt::NoBrush);
    // With a thin pen drawRect covers one pixel more than the given size each way; the - 1 keeps
    // the outline inside r.
    dc.drawRect(r.x(), r.y(), r.width() - 1, r.height() - 1);
}

}  // namespace

CThumbView::CThumbView()
{
    m_strEllipsis = LoadKesString(IDS_THUMB_ELLIPSIS);
    if (m_strEllipsis.isEmpty())
        m_strEllipsis = QStringLiteral("...");
    // Qt does not erase the widget before a paint event, so OnDraw has to cover the whole exposed
    // area itself.
    setAttribute(Qt::WA_OpaquePaintEvent);
    setAutoFillBackground(false);
    setCursor(Qt::ArrowCursor);
    m_pScrollBar = new QScrollBar(Qt::Vertical, this);
    m_pScrollBar->setRange(0, 0);
    // When the action arrives the slider position has already moved but the value has not, so
    // OnVScroll can still correct it. The flag keeps out changes the view itself makes to the bar.
    connect(m_pScrollBar, &QAbstractSlider::actionTriggered, this, [this](int action) {
        if (!m_bSettingScroll)
            OnVScroll(action, m_pScrollBar->sliderPosition());
    });
    OnMessage(WM_KES_IDLE_UPDATE, [this](WPARAM w, LPARAM l) { return OnIdleUpdate(w, l); });
    RegisterCommands();
    theApp.AddIdleClient(this);
    theApp.m_thumbViews.push_back(this);
}

CThumbView::~CThumbView()
{
    // Undoes both registrations of the constructor, so that neither the idle passes nor the list
    // of views reach a destroyed view.
    theApp.m_thumbViews.remove(this);
    theApp.RemoveIdleClient(this);
}

CKesDoc* CThumbView::GetDocument() const
{
    return dynamic_cast<CKesDoc*>(View::GetDocument());
}

int CThumbView::ScrollBarWidth() const
{
    return m_pScrollBar->sizeHint().width();
}

int CThumbView::ClientWidth() const
{
    return std::max(0, width() - ScrollBarWidth());
}

// Zero without a document or while its record set is closed. The range checks against this count
// therefore also keep the cell methods from asking a closed set for an ID.
int CThumbView::RecordCount() const
{
    CKesDoc* doc = GetDocument();
    return doc && doc->m_mainSet.IsOpen() ? doc->m_mainSet.GetCount() : 0;
}

// Printed cells start from 128 pixels whatever size the window uses; CellWidth and CellHeight
// follow from here, so m_bPrinting must be off before the screen is measured again.
int CThumbView::ThumbSize() const
{
    return m_bPrinting ? kPrintThumbSize : theApp.m_nThumbSize;
}

int CThumbView::CellWidth() const
{
    return ThumbSize() + 14;
}

int CThumbView::CellHeight() const
{
    return ThumbSize() + 12 + (theApp.m_bThumbLabels ? kCaptionStrip : 0);
}

QColor CThumbView::CellColour() const
{
    if (!theApp.m_bDarkBackground)
        return theApp.m_crBackground;
    return theApp.m_nColorDepth > 8 || theApp.m_nColorDepth < 0 ? theApp.m_crGrey[5] : QColor(Qt::black);
}

bool CThumbView::IsFrameMaximized() const
{
    const platform::framework::ChildFrame* frame = GetParentFrame();
    return frame && frame->isMaximized();
}

bool CThumbView::IsFrameMinimized() const
{
    const platform::framework::ChildFrame* frame = GetParentFrame();
    return frame && frame->isMinimized();
}

// Posted instead of called, so the frame changes its size after the current layout or idle pass
// has returned.
void CThumbView::PostFitFrame()
{
    if (platform::framework::ChildFrame* frame = GetParentFrame())
        platform::framework::PostMessage(frame, WM_KES_FIT_FRAME);
}

void CThumbView::FitFrameIfNeeded()
{
    // The margin is 0 when the columns fill the width to within a pixel, or when not even one cell
    // fits across. Only the width is judged here; the snap itself corrects both directions.
    if (IsFrameMaximized() || IsFrameMinimized() || m_nLeftMargin == 0)
        return;
    // A frame whose limits keep it between whole cells is asked once, not at every idle pass:
    // each request is an event, and an event starts the idle passes again.
    const QSize client(ClientWidth(), ClientHeight());
    if (client == m_fitAskedAt)
        return;
    m_fitAskedAt = client;
    PostFitFrame();
}

// ---- layout and scrolling -----------------------------------------------------------------------

void CThumbView::resizeEvent(QResizeEvent* event)
{
    View::resizeEvent(event);
    const int bar = ScrollBarWidth();
    // The bar covers the right edge of the view; the cells are laid out in the width left of it.
    m_pScrollBar->setGeometry(width() - bar, 0, bar, height());
    Layout(ClientWidth(), ClientHeight());
}

// Works out the grid for a client area of cx by cy. Columns and rows never drop below 1, which the
// divisions by them rely on. The order matters: the top cell is aligned to the new columns first,
// then UpdateScrollRange limits it with the new counts, and only then is the frame asked to fit.
void CThumbView::Layout(int cx, int cy)
{
    const int cw = theApp.GetThumbCellWidth(), ch = theApp.GetThumbCellHeight();
    const int oldColumns = m_nColumns;
    m_nColumns = std::max(1, cx / cw);
    // A row whose caption strip alone is cut off still counts.
    m_nRows = std::max(1, (cy + (theApp.m_bThumbLabels ? kCaptionStrip : 0)) / ch);
    m_nLeftMargin = std::max(0, (cx - m_nColumns * cw) / 2);
    if (m_nColumns != oldColumns) {
        // The top cell must start a row. When 5 columns become 4, a top cell of 10 moves back to
        // 8, and since cells then change places the whole view is painted again.
        m_nTopCell -= m_nTopCell % m_nColumns;
        update();
    }
    UpdateScrollRange();
    // The strip below the last whole row can hold remains of the old layout, so it is painted
    // again even when the columns stay the same.
    const int strip = (cy / ch) * ch;
    update(QRect(0, strip, cx, std::max(0, cy - strip)));
    FitFrameIfNeeded();
}

// Finds the last top cell the view may scroll to and brings the bar in line. With 100 records in 4
// columns and 3 whole rows there are 25 rows, so the last top cell is 100 - 12 = 88. Needed after
// each change of the record count or the grid.
void CThumbView::UpdateScrollRange()
{
    const int ch = theApp.GetThumbCellHeight();
    long long n = RecordCount();
    // One more row of range lets the last records scroll clear of the cut row: in the same example
    // the last top cell becomes 92.
    if (ClientHeight() < m_nRows * ch)
        n += m_nColumns;  // the last counted row is cut
    // Counting at least the visible rows keeps the result from going negative: 5 records in a grid
    // of 4 by 3 give 0.
    const long long totalRows = std::max<long long>((n + m_nColumns - 1) / m_nColumns, m_nRows);
    m_nLastTopCell = int(std::min<long long>(m_nColumns * totalRows - m_nColumns * m_nRows, INT_MAX));
    // Happens when records went away or the window grew; without it the view would stay below its
    // last row.
    if (m_nTopCell > m_nLastTopCell) {
        update();
        m_nTopCell = m_nLastTopCell;
    }
    // The bar gets its new range, steps and value in several calls; the flag keeps OnVScroll from
    // acting on a half-set bar.
    m_bSettingScroll = true;
    m_pScrollBar->setRange(0, m_nLastTopCell);
    m_pScrollBar->setPageStep(m_nColumns * m_nRows);
    m_pScrollBar->setSingleStep(m_nColumns);
    m_pScrollBar->setValue(m_nTopCell);
    m_bSettingScroll = false;
}

// Makes the row of `position` the top row, as far as the range allows. A move of less than a page
// shifts the pixels already drawn and paints only what is new; a longer one paints everything.
void CThumbView::ScrollToCell(int position)
{
    position = std::clamp(position, 0, m_nLastTopCell);
    // Rounds down to the start of the row: position 14 in 4 columns gives 12.
    const int d = position - position % m_nColumns;
    if (d == m_nTopCell)
        return;
    const int distance = d - m_nTopCell;
    const int page = m_nColumns * m_nRows;
    m_nTopCell = d;
    m_bSettingScroll = true;
    m_pScrollBar->setValue(d);
    m_bSettingScroll = false;
    const int cx = ClientWidth(), cy = ClientHeight(), ch = theApp.GetThumbCellHeight();
    if (std::abs(distance) < page && distance % m_nColumns == 0) {
        const int rowsMoved = distance / m_nColumns;
        // Qt asks for a paint of the area this uncovers; the update below adds the strip where a
        // cut row was or will be.
        scroll(0, -rowsMoved * ch, QRect(0, 0, cx, cy));
        int edge = (cy / ch) * ch;
        // Scrolling down moves the former cut row up, and it may hold frames without pictures.
        // With rows of 170 in a height of 600, one row down paints from 510 - 170 = 340 to the
        // bottom.
        if (rowsMoved > 0)
            edge -= rowsMoved * ch;
        update(QRect(0, std::max(0, edge), cx, std::max(0, cy - edge)));
    } else {
        // After a long jump the queued cells are mostly out of sight. They are dropped, and the
        // paint queues the visible ones afresh. After a short move they stay, since the list holds
        // positions, not places on the screen.
        m_pendingCells.RemoveAll(false);
        update();
    }
}

void CThumbView::OnVScroll(int action, int trackPosition)
{
    // A page moves one row less than is visible, so that a row of the old page stays in view, but
    // at least one row.
    const int page = std::max(m_nRows - 1, 1) * m_nColumns;
    int target = m_nTopCell;
    switch (action) {
    case QAbstractSlider::SliderSingleStepSub: target -= m_nColumns; break;
    case QAbstractSlider::SliderSingleStepAdd: target += m_nColumns; break;
    case QAbstractSlider::SliderPageStepSub: target -= page; break;
    case QAbstractSlider::SliderPageStepAdd: target += page; break;
    case QAbstractSlider::SliderMove: target = trackPosition - trackPosition % m_nColumns; break;
    case QAbstractSlider::SliderToMinimum: target = 0; break;
    case QAbstractSlider::SliderToMaximum: target = m_nLastTopCell; break;
    default: return;
    }
    ScrollToCell(target);
    // The bar takes its value from the slider position once this handler returns. Writing the top
    // cell back keeps the value at the start of a row and inside the range.
    m_pScrollBar->setSliderPosition(m_nTopCell);
}

// Scrolls no further than needed: a position above the view becomes the top row, one below it the
// last counted row. With 4 columns, 3 rows and top cell 0, position 14 asks for 14 - 8 = 6, so the
// top cell becomes 4 and cells 4 to 15 show.
void CThumbView::EnsureVisible(int position, bool makeCurrent)
{
    const int shown = m_nColumns * m_nRows;
    position = std::clamp(position, 0, std::max(0, m_nLastTopCell + shown - 1));
    if (position < m_nTopCell)
        ScrollToCell(position);
    else if (position >= m_nTopCell + shown)
        ScrollToCell(position - (m_nRows - 1) * m_nColumns);
    if (makeCurrent)
        if (CKesDoc* doc = GetDocument())
            doc->m_selection.SetCurrent(position);
}

std::int32_t CThumbView::GetTopRecordID() const
{
    CKesDoc* doc = GetDocument();
    // -1 stands for no record, since the top cell is 0 even in an empty collection.
    if (!doc || RecordCount() == 0)
        return -1;
    return doc->m_mainSet.GetIDAt(m_nTopCell);
}

// ---- cells --------------------------------------------------------------------------------------

QRect CThumbView::CellRect(int position) const
{
    // The row below the counted ones is included, as part of it may be visible. Other positions
    // get an empty rectangle, which callers take as nothing to draw.
    const int relative = position - m_nTopCell;
    if (relative < 0 || relative >= (m_nRows + 1) * m_nColumns)
        return QRect();
    return SlotRect(position, relative);
}

// Places a cell by its slot, counted row by row from the top of the window or of the printed page.
// While printing, the position plays no part: the slot, the print scale and the page offsets
// decide. On screen a negative slot means that the place follows from the position.
QRect CThumbView::SlotRect(int position, int slot) const
{
    const int cw = CellWidth(), ch = CellHeight();
    if (m_bPrinting) {
        const int s = m_nPrintScale, column = slot % m_nPrintColumns, row = slot / m_nPrintColumns;
        return QRect(m_nPrintOffsetX + s * column * cw, m_nPrintOffsetY + s * row * ch, s * cw, s * ch);
    }
    if (slot < 0)
        return CellRect(position);
    // Reckoned in 64 bits, so that the comparison with the limit comes before any overflow.
    const long long left = m_nLeftMargin + (long long)(slot % m_nColumns) * cw;
    const long long top = (long long)(slot / m_nColumns) * ch;
    if (left > kMaxCoordinate || top > kMaxCoordinate)
        return QRect();
    return QRect(int(left), int(top), cw, ch);
}

// Null for a position outside the records, for an ID below 1, and when the document has no
// thumbnail to give. OnDraw passes `load` as false so that painting never waits for a decode; the
// idle handler passes true.
DIB* CThumbView::GetCellImage(int position, bool load)
{
    CKesDoc* doc = GetDocument();
    if (!doc || position < 0 || position >= RecordCount())
        return nullptr;
    const std::int32_t id = doc->m_mainSet.GetIDAt(position);
    return id < 1 ? nullptr : doc->GetThumbnail(id, load);
}

bool CThumbView::IsCellFilePresent(int position)
{
    CKesDoc* doc = GetDocument();
    if (!doc || position < 0 || position >= RecordCount())
        return false;
    // A failed lookup counts as a missing file, so that an exception does not leave a paint event.
    try {
        return doc->IsRecordFilePresent(doc->m_mainSet.GetIDAt(position));
    } catch (...) {
        return false;
    }
}

// Asks for a repaint of the cells between two positions, given in either order; OnDraw does the
// drawing later. `kind` only decides whether the cells are also queued for loading, which a change
// of markers or caption does not need.
void CThumbView::DrawCells(int first, int last, int kind)
{
    if (first > last)
        std::swap(first, last);
    // Only cells that can be on screen are touched.
    first = std::max(first, m_nTopCell);
    // The sum is 64 bits wide because the top cell may lie near the largest int.
    last = std::min<long long>(last, (long long)m_nTopCell + (m_nRows + 1) * m_nColumns - 1);
    for (int p = first; p <= last; ++p) {
        const QRect r = CellRect(p);
        if (r.isEmpty())
            continue;
        if (kind != REDRAW_MARKERS && kind != REDRAW_CAPTION)
            m_pendingCells.AddRange(p, p);
        update(r);
    }
}

void CThumbView::DrawCell(QPainter& dc, int position, int part, int slot)
{
    const QRect cell = slot < 0 ? CellRect(position) : SlotRect(position, slot);
    if (cell.isEmpty())
        return;
    // The picture part brings the caption with it, so a printed cell needs a single call. The
    // frame and marker parts draw nothing while printing.
    switch (part) {
    case PART_FRAME:
        if (!m_bPrinting)
            DrawFrame(dc, cell, position >= 0 && position < RecordCount());
        break;
    case PART_IMAGE:
        // A record without a picture still shows its caption and file state.
        if (DrawImage(dc, position, cell))
            DrawCaption(dc, position, cell);
        break;
    case PART_MARKERS:
        // The row below the counted ones gets frames only, so it shows no markers either.
        if (!m_bPrinting && position - m_nTopCell < m_nRows * m_nColumns)
            DrawMarkers(dc, position, cell);
        break;
    case PART_CAPTION:
        DrawCaption(dc, position, cell);
        break;
    default:
        break;
    }
}

void CThumbView::DrawFrame(QPainter& dc, const QRect& cell, bool record)
{
    // Filling the cell first removes everything drawn before. A place past the last record stops
    // here and stays plain background.
    dc.fillRect(cell, CellColour());
    if (!record)
        return;
    const bool dark = theApp.m_bDarkBackground;
    const QColor* g = theApp.m_crGrey;
    const QColor black(Qt::black);
    // Pens 1 and 2 draw the top and left edges from the outside in, pens 3 to 5 the bottom and
    // right edges from the inside out, which makes the cell look raised. The dark background takes
    // its own greys.
    const QColor pens[5] = {dark ? g[2] : g[0], dark ? g[3] : g[1], dark ? g[5] : theApp.m_crFrame, dark ? g[6] : g[4],
                            dark ? black : g[5]};
    const int L = cell.left(), T = cell.top(), R = cell.left() + cell.width(), B = cell.top() + cell.height();
    dc.setBrush(Qt::NoBrush);
    auto pen = [&](int i) { dc.setPen(QPen(pens[i - 1], 0)); };
    pen(1);
    PixelLine(dc, L, T, R - 1, T);
    PixelLine(dc, L, T, L, B - 1);
    pen(2);
    PixelLine(dc, L + 1, T + 1, R - 2, T + 1);
    PixelLine(dc, L + 1, T + 1, L + 1, B - 2);
    pen(3);
    PixelLine(dc, R - 3, B - 3, R - 3, T);
    PixelLine(dc, R - 3, B - 3, L, B - 3);
    pen(4);
    PixelLine(dc, R - 2, B - 2, R - 2, T - 1);
    PixelLine(dc, R - 2, B - 2, L - 1, B - 2);
    pen(5);
    PixelLine(dc, R - 1, B - 1, R - 1, T - 1);
    PixelLine(dc, R - 1, B - 1, L - 1, B - 1);
    // Three lines side by side form the groove between picture and caption, measured from the
    // cell's bottom edge.
    if (theApp.m_bThumbLabels) {
        pen(3);
        PixelLine(dc, L + 8, B - 32, R - 8, B - 32);
        pen(4);
        PixelLine(dc, L + 7, B - 31, R - 7, B - 31);
        pen(1);
        PixelLine(dc, L + 8, B - 30, R - 8, B - 30);
    }
}

// Draws the picture centred above the caption strip. False means that the picture would be cut off
// at the bottom of a maximised window, and DrawCell then leaves out the caption too; a missing
// picture returns true.
bool CThumbView::DrawImage(QPainter& dc, int position, const QRect& cell)
{
    CKesDoc* doc = GetDocument();
    if (!doc || position < 0 || position >= RecordCount())
        return true;
    const int s = m_bPrinting ? m_nPrintScale : 1;
    const int size = ThumbSize();
    // Tested only when maximised, because another frame is snapped to whole cells and a maximised
    // one keeps whatever height it has.
    if (!m_bPrinting && IsFrameMaximized() && ClientHeight() < cell.top() + size + 8)
        return false;
    const std::int32_t id = doc->m_mainSet.GetIDAt(position);
    QImage bitmap;
    // What was found to have no picture is not looked for again on screen.
    const bool load = m_bPrinting || !m_emptyCells.Contains(position);
    // The display bitmap is asked for on screen only; a printed page draws from the image itself
    // at the larger scale.
    DIB* image = id < 1 ? nullptr : doc->GetThumbnail(id, load, m_bPrinting ? nullptr : &bitmap);
    if (m_bPrinting) {
        const int inset = s;
        dc.setPen(QPen(Qt::black, s));
        dc.setBrush(Qt::NoBrush);
        dc.drawRoundedRect(cell.adjusted(inset, inset, -inset, -inset), 4.0 * s, 4.0 * s);
    }
    if (!image)
        return true;
    // The box as on screen, then scaled, so that a printed page looks like the window.
    int w = 0, h = 0;
    ThumbDisplaySize(image->GetWidth(), image->GetHeight(), size, theApp.m_bDontScaleThumbUp, &w, &h);
    w *= s;
    h *= s;
    QRect area = cell;
    if (theApp.m_bThumbLabels)
        area.setHeight(cell.height() - kCaptionStrip * s);
    // Half of the spare room goes to each side: a picture 96 high in a 140 high area starts 22
    // pixels below its top.
    const QRect target(area.left() + (area.width() - w) / 2, area.top() + (area.height() - h) / 2, w, h);
    if (m_bPrinting) {
        image->Draw(dc, target, nullptr, 0);
        return true;
    }
    // The ring round the image in the cell colour, then the display bitmap.
    dc.fillRect(cell.adjusted(6, 6, -6, -6).intersected(area), CellColour());
    if (!bitmap.isNull())
        dc.drawImage(target, bitmap);
    else
        image->Draw(dc, target, nullptr, 0);
    return true;
}

void CThumbView::DrawMarkers(QPainter& dc, int position, const QRect& cell)
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    QRect area = cell;
    if (theApp.m_bThumbLabels)
        area.setHeight(cell.height() - kCaptionStrip);
    const QColor colour = CellColour();
    // The current record has a white outline two pixels wide, a selected one a red outline inside
    // it, so a record that is both shows both. Outlines that do not apply are drawn in the cell
    // colour and so wipe out older ones.
    const bool current = position == doc->m_selection.m_nCurrent;
    Outline(dc, area.adjusted(3, 3, -3, -3), current ? QColor(255, 255, 255) : colour);
    Outline(dc, area.adjusted(4, 4, -4, -4), current ? QColor(255, 255, 255) : colour);
    Outline(dc, area.adjusted(5, 5, -5, -5), doc->m_selection.Contains(position) ? QColor(255, 0, 0) : colour);
}

void CThumbView::DrawCaption(QPainter& dc, int position, const QRect& cell)
{
    if (!theApp.m_bThumbLabels)
        return;
    CKesDoc* doc = GetDocument();
    if (!doc || position < 0 || position >= RecordCount())
        return;
    const int s = m_bPrinting ? m_nPrintScale : 1;
    const int L = cell.left(), R = cell.left() + cell.width(), B = cell.top() + cell.height();
    // The inset keeps the fill below off the frame lines. Wiping the strip before the ID is
    // checked leaves it blank for a record without a valid ID.
    const QRect strip = QRect(L, B - kCaptionStrip * s, cell.width(), kCaptionStrip * s).adjusted(4, 4, -4, -4);
    QFont font = m_captionFont;
    if (m_bPrinting) {
        font = QFont(QStringLiteral("Times New Roman"));
        // The size grows with the print scale, so the caption keeps its proportion to the printed
        // cell.
        font.setPixelSize(12 * s);
    } else {
        dc.fillRect(strip, CellColour());
    }
    const std::int32_t id = doc->m_mainSet.GetIDAt(position);
    if (id < 1)
        return;
    bool sound = false, video = false;
    QString text = doc->GetCaption(id, &sound, &video);
    // The icon shows the record's kind, sound before video before image, and whether its file is
    // there. Printed captions carry text only, so no file is looked up for them.
    if (!m_bPrinting) {
        const bool present = IsCellFilePresent(position);
        const unsigned icon = sound ? (present ? IDI_SOUND_PRESENT : IDI_SOUND_MISSING)
                            : video ? (present ? IDI_MOVIE_PRESENT : IDI_MOVIE_MISSING)
                                    : (present ? IDI_IMAGE_PRESENT : IDI_IMAGE_MISSING);
        const QIcon& pic = theApp.GetSharedIcon(icon);
        if (!pic.isNull())
            pic.paint(&dc, QRect(L + 5, B - 22, 16, 16));
    }
    dc.setFont(font);
    // Measured for the device drawn on, since a printer's text widths can differ from the
    // screen's.
    const QFontMetrics metrics(font, dc.device());
    // On screen the text starts 26 pixels in, to the right of the icon. With thumbnails of 128 the
    // cell is 142 wide and leaves 142 - 34 = 108 for the text.
    const int room = m_bPrinting ? cell.width() : cell.width() - 34;
    if (text.size() > 1 && metrics.horizontalAdvance(text) > room) {
        // The longest prefix that fits with the ellipsis, by halving [0, length].
        const int ellipsis = metrics.horizontalAdvance(m_strEllipsis);
        // Rounding mid up makes each step advance. When no character fits beside the ellipsis, lo
        // stays 0 and the ellipsis stands alone.
        int lo = 0, hi = int(text.size());
        while (lo < hi) {
            const int mid = (lo + hi + 1) / 2;
            if (metrics.horizontalAdvance(text.left(mid)) + ellipsis <= room)
                lo = mid;
            else
                hi = mid - 1;
        }
        text = text.left(lo) + m_strEllipsis;
    }
    if (m_bPrinting) {
        dc.setPen(Qt::black);
        dc.drawText(QRect(L, B - 25 * s + 1, cell.width(), 20 * s), Qt::AlignHCenter | Qt::AlignTop | Qt::TextSingleLine, text);
        return;
    }
    const QRect box(QPoint(L + 26, B - 21), QPoint(R - 4, B - 4));
    dc.fillRect(box, CellColour());
    dc.setPen(theApp.m_bDarkBackground ? QColor(Qt::white) : QColor(Qt::black));
    dc.drawText(QRect(L + 26, B - 20, R - 3 - (L + 26), 20), Qt::AlignLeft | Qt::AlignTop | Qt::TextSingleLine, text);
}

// ---- painting and idle completion -----------------------------------------------------------------

void CThumbView::paintEvent(QPaintEvent* event)
{
    // OnDraw receives only a painter, so the exact region is kept here before the base class
    // handles the event. It can consist of several separate parts, whose bounding box would take
    // in cells that need no paint.
    m_paintRegion = event->region();
    View::paintEvent(event);
}

// Paints what the region touches without loading a picture. A queued cell shows its frame and
// markers until the idle handler has loaded its thumbnail and repaints it, which comes back
// through here and now finds the picture or an entry in m_emptyCells.
void CThumbView::OnDraw(QPainter& dc)
{
    if (IsFrameMinimized())
        return;
    const QRect clip = m_paintRegion.boundingRect();
    // Margins, and whatever lies outside the grid.
    dc.fillRect(clip.intersected(QRect(0, 0, ClientWidth(), ClientHeight())), CellColour());
    const int count = RecordCount();
    const int shown = m_nRows * m_nColumns;
    for (int slot = 0; slot < shown; ++slot) {
        const int p = m_nTopCell + slot;
        const QRect r = CellRect(p);
        if (r.isEmpty() || !m_paintRegion.intersects(r))
            continue;
        DrawCell(dc, p, PART_FRAME);
        if (p < count) {
            // A cell known to have no picture shows its caption at once.
            if (m_emptyCells.Contains(p) || GetCellImage(p, false))
                DrawCell(dc, p, PART_IMAGE);
            else
                m_pendingCells.AddRange(p, p);
            DrawCell(dc, p, PART_MARKERS);
        }
    }
    // The row below the last whole row gets frames, never images.
    for (int column = 0; column < m_nColumns; ++column) {
        const int p = m_nTopCell + shown + column;
        const QRect r = CellRect(p);
        if (!r.isEmpty() && m_paintRegion.intersects(r))
            DrawCell(dc, p, PART_FRAME);
    }
}

// Completes one queued cell per pass, so that input and painting get their turn between two
// pictures. A minimised view drops its queue; the paint after restoring fills it again.
LRESULT CThumbView::OnIdleUpdate(WPARAM, LPARAM)
{
    if (IsFrameMinimized()) {
        m_pendingCells.RemoveAll(false);
        return 0;
    }
    FitFrameIfNeeded();
    CRangeSet::RangePosition pos = m_pendingCells.GetHeadPosition();
    std::int32_t first = 0, last = 0, value = 0;
    if (!m_pendingCells.GetNext(pos, first, last, value))
        return 0;
    // Every cell still to draw is decoded on other threads meanwhile; they are drawn one per
    // pass, in list order.
    if (CKesDoc* doc = GetDocument(); doc && doc->m_mainSet.IsOpen()) {
        // The IDs are gathered in the order of the queue. Positions past the last record are left
        // out, since records may have gone after a cell was queued.
        std::vector<std::int32_t> ids;
        CRangeSet::RangePosition at = m_pendingCells.GetHeadPosition();
        std::int32_t from = 0, to = 0, unused = 0;
        while (m_pendingCells.GetNext(at, from, to, unused))
            for (std::int32_t p = from; p <= to && p < RecordCount(); ++p)
                ids.push_back(doc->m_mainSet.GetIDAt(p));
        doc->PrefetchThumbnails(ids);
    }
    // Loads the thumbnail through the cache, then paints the cell at once.
    if (!GetCellImage(first, true))
        m_emptyCells.AddRange(first, first);
    const QRect r = CellRect(first);
    // Painted at once and not merely requested, so that cells appear one after the other. A cell
    // scrolled out of sight meanwhile has an empty rectangle and is only loaded.
    if (!r.isEmpty() && isVisible())
        repaint(r);
    // Asks for another idle pass; without it the rest of the queue would wait for the next event.
    theApp.m_bMoreIdle = true;
    // Removed after the repaint, because OnDraw queues a cell again if its picture is not at hand.
    // This way each pass shortens the list and the idle passes come to an end.
    m_pendingCells.Remove(first, first);
    return 0;
}

// ---- document -------------------------------------------------------------------------------------

void CThumbView::OnInitialUpdate()
{
    View::OnInitialUpdate();
    m_captionFont = QFont(QStringLiteral("Arial"));
    m_captionFont.setPixelSize(9);
    m_captionFont.setBold(true);
    m_captionFont.setStyleHint(QFont::SansSerif);
    // The records are available by now, while a layout made earlier may have counted none.
    UpdateScrollRange();
    setAcceptDrops(true);
    if (CKesDoc* doc = GetDocument(); doc && RecordCount() > 0)
        doc->m_selection.SetCurrent(0);
}

// Answers the document's hints with as little repainting as each allows. Hints this view sent
// itself are ignored. Where the number of records may have changed, the scroll range is renewed
// first, because the cells to draw depend on the top cell.
void CThumbView::OnUpdate(View* pSender, LPARAM, Object* pHint)
{
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    CKesDoc* doc = GetDocument();
    if (pSender == this || !hint || !doc)
        return;
    const int shown = m_nRows * m_nColumns;
    auto positionOf = [doc](std::int32_t id) { return doc->m_mainSet.IsOpen() ? doc->m_mainSet.FindID(id) : -1; };
    switch (hint->kind) {
    case HINT_SELECTION_CHANGED:
        // A negative end means that the changed range is not known, so the whole view is painted.
        if (hint->first < 0 || hint->last < 0)
            update();
        else
            DrawCells(hint->first, hint->last, REDRAW_MARKERS);
        break;
    case HINT_RECORD_CHANGED: {
        UpdateScrollRange();
        if (const int p = positionOf(hint->first); p >= 0)
            DrawCells(p, p, REDRAW_CAPTION);
        break;
    }
    case HINT_RECORD_THUMB_CHANGED: {
        UpdateScrollRange();
        if (const int p = positionOf(hint->first); p >= 0) {
            // The record may have a picture now; left in the list, the cell would never be loaded
            // again.
            m_emptyCells.Remove(p, p);
            DrawCells(p, p, REDRAW_QUEUE);
        }
        break;
    }
    case HINT_RECORD_ADDED: {
        UpdateScrollRange();
        // A hint names one record or a range of records that arrived together.
        const int a = positionOf(hint->first), b = positionOf(hint->last);
        // If just one end is found, it stands for both: -1 and 7 give p = q = 7. If neither is
        // found, p is -1 and only the list of empty cells is cleared.
        const int p = (a >= 0 && b >= 0) ? std::min(a, b) : std::max(a, b);
        const int q = std::max(a, b);
        // The positions from the first new record's on may have moved; those before it have not.
        if (p >= 0)
            m_emptyCells.Remove(p, std::numeric_limits<std::int32_t>::max());
        else
            m_emptyCells.RemoveAll(false);
        if (p >= 0) {
            DrawCells(p, q, REDRAW_QUEUE);
            // At once, but only the new cells: a record a time must not repaint the window.
            QRect r;
            const int shown = (m_nRows + 1) * m_nColumns;
            // Limited to the cells in view, so a long range of new records costs no more than one
            // screen.
            for (int i = std::max(p, m_nTopCell); i <= q && i < m_nTopCell + shown; ++i)
                r = r.united(CellRect(i));
            if (!r.isEmpty() && isVisible())
                repaint(r);
        }
        break;
    }
    case HINT_RELOAD_ALL:
    case HINT_DATABASE_CHANGED:
        UpdateScrollRange();
        m_pendingCells.RemoveAll(false);
        // Positions may now belong to other records, so nothing remembered about them holds.
        m_emptyCells.RemoveAll(false);
        update();
        break;
    case HINT_CAPTION_FIELD_CHANGED:
        DrawCells(m_nTopCell, m_nTopCell + shown - 1, REDRAW_CAPTION);
        break;
    case HINT_DROP_BITMAPS:
        // The size of the cells may have changed, so the grid is worked out anew before anything
        // is drawn.
        Layout(ClientWidth(), ClientHeight());
        // Posted without the tests of FitFrameIfNeeded: the frame may have been asked at this
        // client size before, and a margin of 0 says nothing about the height.
        if (!IsFrameMaximized() && !IsFrameMinimized())
            PostFitFrame();
        update();
        break;
    case HINT_MAKE_CURRENT: {
        const int p = positionOf(hint->last);
        if (p < 0)
            break;
        EnsureVisible(p, false);
        // The record just made current is loaded now and does not wait for its turn in the queue.
        if (m_pendingCells.Contains(p)) {
            if (!GetCellImage(p, true))
                m_emptyCells.AddRange(p, p);
            m_pendingCells.Remove(p, p);
        }
        // The cell alone: a scroll has asked for what it exposed, and the current position
        // stays. A whole window asked for here would be painted again for every record of a
        // drop.
        update(CellRect(p));
        break;
    }
    case HINT_FILES_CHANGED:
        // The cells in view are painted again below, and OnDraw queues those whose picture is not
        // at hand. The captions have to be drawn anew because their icons tell whether the file is
        // there.
        m_pendingCells.RemoveAll(false);
        DrawCells(m_nTopCell, m_nTopCell + shown - 1, REDRAW_CAPTION);
        break;
    case HINT_RECORD_DELETED:
        // Records behind the deleted one have moved up by a place, so the remembered positions no
        // longer fit.
        m_emptyCells.RemoveAll(false);
        update();
        break;
    default:
        break;
    }
}

// ---- commands -------------------------------------------------------------------------------------

bool CThumbView::CanAddRecords() const
{
    const CKesDoc* doc = GetDocument();
    return doc && doc->CanAddRecords();
}

void CThumbView::OnAddFiles()
{
    if (CKesDoc* doc = GetDocument())
        doc->AddFiles(nullptr);
}

// ---- printing -------------------------------------------------------------------------------------

bool CThumbView::PrintOptions()
{
    m_bSelectionSaved = false;
    CKesDoc* doc = GetDocument();
    if (!doc)
        return false;
    m_savedSelection.Save(doc->m_selection);
    const int count = RecordCount();
    if (count == 0) {
        platform::framework::MessageBoxId(IDS_PRINT_NO_RECORDS, platform::framework::MB_OK | platform::framework::MB_ICONINFORMATION);
        return false;
    }
    const int selected = PrintSelectedCount(doc->m_selection);
    PrintChoices choices;
    if (!AskPrintChoices(this, false, count, selected, choices))
        return false;
    const int range = choices.range;
    const int style = choices.style;
    m_bInfoSheetMode = style == 1;
    CRangeSet& printRange = m_infoSheet.m_printRange;
    printRange.Copy(doc->m_selection);
    // Range 1 takes all records. Otherwise the selection is printed or, if it is empty, the
    // current record alone.
    if (range == 1)
        printRange.AddRange(0, count - 1);
    else if (printRange.RangeCount() == 0 && doc->m_selection.m_nCurrent >= 0)
        printRange.AddRange(doc->m_selection.m_nCurrent, doc->m_selection.m_nCurrent);
    // Set before the check below, because EndPrintJob restores the selection only with this flag.
    m_bSelectionSaved = true;
    if (printRange.RangeCount() == 0) {
        // Stored as "the selected records, without asking", with nothing selected or current.
        EndPrintJob();
        platform::framework::MessageBoxId(IDS_PRINT_NOTHING_SELECTED, platform::framework::MB_OK | platform::framework::MB_ICONINFORMATION);
        return false;
    }
    return true;
}

bool CThumbView::OnPreparePrinting(PrintInfo& info)
{
    return PrintOptions();
}

// Picks a whole-number scale and the cells per page from the page size in pixels and the wanted
// counts W and H. With 2400 x 3200 pixels, no labels and 4 x 5 wanted, the scale is 4. The pitches
// are 600 and 592, giving 4 columns and 5 rows, and the offsets are 0 and 120.
void CThumbView::ComputePrintGeometry(int horzRes, int vertRes)
{
    const int cw = kPrintThumbSize + 14;
    const int ch = kPrintThumbSize + 12 + (theApp.m_bThumbLabels ? kCaptionStrip : 0);
    const int W = std::max(1, theApp.m_nPrintThumbsW), H = std::max(1, theApp.m_nPrintThumbsH);
    int s = 1;
    // Grows the scale until no more than the wanted counts fit: 2400 / (3 * 142) = 5 is still too
    // many, 2400 / (4 * 142) = 4 is not.
    while (horzRes / (s * cw) > W || vertRes / (s * ch) > H)
        ++s;
    // Shrinks it again until W cells across and H cells down both leave some of the page over. At
    // scale 4 the example needs 5 and 6 cells to cover the page, more than 4 and 5, so it stays.
    while (s > 1) {
        const int across = (horzRes + s * cw - 1) / (s * cw), down = (vertRes + s * ch - 1) / (s * ch);
        if (across > W && down > H)
            break;
        --s;
    }
    const int pitchX = s * (cw + kPrintCellGap), pitchY = s * (ch + kPrintCellGap);
    m_nPrintScale = s;
    // At least one column and one row, even on a tiny page, so that perPage is never 0 in the
    // division below.
    m_nPrintColumns = std::max(1, std::min(horzRes / pitchX, W));
    m_nPrintRows = std::max(1, std::min(vertRes / pitchY, H));
    m_nPrintOffsetX = std::max(0, (horzRes - pitchX * m_nPrintColumns) / 2);
    m_nPrintOffsetY = std::max(0, (vertRes - pitchY * m_nPrintRows) / 2);
    const int perPage = m_nPrintColumns * m_nPrintRows;
    // Rounds up: 41 items at 20 per page take 3 pages.
    m_nPrintPages = int((m_infoSheet.m_printItems.size() + perPage - 1) / perPage);
}

void CThumbView::OnBeginPrinting(QPainter& dc, PrintInfo& info)
{
    info.m_nCurPage = 1;
    // Filled again for every run: a print preview runs the whole flow for each rendering.
    std::vector<std::int32_t>& items = m_infoSheet.m_printItems;
    items.clear();
    CKesDoc* doc = GetDocument();
    const int count = RecordCount();
    const CRangeSet& printRange = m_infoSheet.m_printRange;
    std::int32_t first = 0, last = 0, value = 0;
    for (auto pos = printRange.GetHeadPosition(); doc && printRange.GetNext(pos, first, last, value);) {
        // Keeps to existing records: a range reaching past the last record is cut, and with no
        // records nothing is added.
        for (std::int64_t p = std::max(first, 0); p <= std::min(last, count - 1); ++p) {
            if (!m_bInfoSheetMode) {
                // The list holds positions for thumbnail pages but record IDs for info sheets, so
                // its readers must know which style is running.
                items.push_back(std::int32_t(p));
            } else if (const std::int32_t id = doc->m_mainSet.GetIDAt(int(p)); id > 0) {
                items.push_back(id);
            }
        }
    }
    // Leaves before m_bPrinting is set, so the page and end handlers find no print run to act on.
    if (items.empty()) {
        info.m_bContinuePrinting = false;
        info.SetMaxPage(0);
        return;
    }
    m_bPrinting = true;
    if (m_bInfoSheetMode) {
        // The info sheet reads its records through this pointer, so it is set before the sheet's
        // own start.
        m_infoSheet.m_pDoc = doc;
        m_infoSheet.OnBeginPrinting(dc, info);
        return;
    }
    ComputePrintGeometry(dc.device()->width(), dc.device()->height());
    info.SetMaxPage(m_nPrintPages);
}

// Ends a thumbnail run after its last page; info sheets decide about their own pages. Calls
// outside a print run change nothing.
void CThumbView::OnPrepareDC(QPainter& dc, PrintInfo* pInfo)
{
    if (!pInfo || !m_bPrinting)
        return;
    if (m_bInfoSheetMode)
        m_infoSheet.OnPrepareDC(dc, *pInfo);
    else if (pInfo->m_nCurPage > m_nPrintPages)
        pInfo->m_bContinuePrinting = false;
}

void CThumbView::OnPrint(QPainter& dc, PrintInfo& info)
{
    if (!m_bPrinting)
        return;
    if (m_bInfoSheetMode) {
        m_infoSheet.PrintPage(dc, info);
        return;
    }
    if (info.m_nCurPage > m_nPrintPages)
        return;
    const std::vector<std::int32_t>& items = m_infoSheet.m_printItems;
    const int perPage = m_nPrintColumns * m_nPrintRows;
    // Pages count from 1: with 20 cells a page, page 2 starts at item 20. The last page stops
    // where the items do.
    const std::size_t start = std::size_t(info.m_nCurPage - 1) * perPage;
    for (int k = 0; k < perPage && start + k < items.size(); ++k)
        DrawCell(dc, items[start + k], PART_IMAGE, k);
}

void CThumbView::OnEndPrinting(QPainter& dc, PrintInfo& info)
{
    // The info sheet ends its run first, while its mode and item list are still in place.
    if (m_bInfoSheetMode && m_bPrinting)
        m_infoSheet.OnEndPrinting(dc, info);
    m_infoSheet.m_printItems.clear();
    // From here on the cell sizes are those of the window again.
    m_bPrinting = false;  // the print geometry stays for a look afterwards; unused on screen
    // A preview renders its pages again whenever asked: the job ends with the preview.
    if (!info.m_bPreview)
        EndPrintJob();
}

void CThumbView::OnFilePrintPreview()
{
    // m_bRemaximize is handed over here and read again in OnEndPrintPreview, so it must keep its
    // value as long as the preview is open.
    theApp.RunPrintPreview(this, m_bRemaximize);
}

void CThumbView::OnEndPrintPreview()
{
    EndPrintJob();
    CKesApp::RemaximizeAfterPreview(this, m_bRemaximize);
}

// Ends the job and puts the saved selection back. Clearing the flag makes a second call harmless,
// so it can follow a cancelled, a printed or a previewed job alike.
void CThumbView::EndPrintJob()
{
    m_bInfoSheetMode = false;
    CKesDoc* doc = GetDocument();
    if (m_bSelectionSaved && doc) {
        m_savedSelection.Restore(doc);
        m_bSelectionSaved = false;
    }
}
