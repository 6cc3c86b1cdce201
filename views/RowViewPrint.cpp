// The row report of a row view: pages of rows laid out from the report settings, in logical
// units of about 1/1000 inch; or, in Info Sheet mode, the Info Sheet printer's pages.

#include "RowView.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/KesSet.h"
#include "document/KesDoc.h"

#include <QPaintDevice>
#include <QPainter>
#include <QPrinter>

#include <algorithm>

using platform::framework::PrintInfo;

namespace {

// The inset comes off both sides, so a data cell 1200 units wide leaves 1160 for its text.
constexpr int kCellInset = 20;     // logical units between a cell's edge and its text
// OnPrint replaces this provisional maximum with the real page number once it draws the last page.
constexpr int kPreviewPages = 25;  // pages a preview offers before the last one is known

}  // namespace

// With no document or a closed set the count is 0, and the column filter in OnBeginPrinting then
// keeps nothing but page breaks.
int CRowView::FieldCount() const
{
    CKesDoc* doc = GetDocument();
    return doc && doc->m_mainSet.IsOpen() ? doc->m_mainSet.GetColumnCount() : 0;
}

// Fills two parallel arrays of equal length, which PrintReportPage indexes with the same page
// number. With columnPages {0, 3}, 25 records and 10 rows per page there are 3 blocks. Order 1
// gives rows 0,0,10,10,20,20 with columns 0,3,0,3,0,3; any other order gives rows 0,10,20,0,10,20
// with columns 0,0,0,3,3,3. No records or no column pages leave both empty.
void CRowView::BuildPageArrays(const std::vector<int>& columnPages, int records, int rowsPerPage, int pageOrder,
                               std::vector<int>& pageRows, std::vector<int>& pageColumns)
{
    pageRows.clear();
    pageColumns.clear();
    rowsPerPage = std::max(1, rowsPerPage);
    if (records <= 0 || columnPages.empty())
        return;
    const int blocks = (records + rowsPerPage - 1) / rowsPerPage;
    const auto add = [&](int block, int columnPage) {
        pageRows.push_back(block * rowsPerPage);
        pageColumns.push_back(columnPages[std::size_t(columnPage)]);
    };
    const int pages = int(columnPages.size());
    if (pageOrder == 1) {
        for (int b = 0; b < blocks; ++b)
            for (int c = 0; c < pages; ++c)
                add(b, c);
    } else {
        for (int c = 0; c < pages; ++c)
            for (int b = 0; b < blocks; ++b)
                add(b, c);
    }
}

void CRowView::SetReportMapping(QPainter& dc) const
{
    // Both OnPrepareDC and OnPrint set the mapping for a page, and scale() multiplies the current
    // transform; without the reset the factor would be applied twice.
    dc.resetTransform();
    dc.scale(m_dReportScale, m_dReportScale);
}

void CRowView::FreePrintFonts()
{
    m_fontData = m_fontTitle = m_fontHF = m_fontColHead = QFont();
}

bool CRowView::OnPreparePrinting(PrintInfo& info)
{
    // Info Sheets do not use the report settings, so nothing is loaded for them.
    if (m_bInfoSheetMode)
        return true;
    CReportTemplate& t = m_reportTemplate;
    // The template is tied to this view's report variables before LoadLast runs. A result of -1
    // refuses the run.
    t.BindTo(*this, &m_nDeviceWidth);
    t.m_pDoc = GetDocument();
    const int loaded = t.LoadLast();
    if (loaded == -1)
        return false;
    CMainFrame* main = theApp.GetMainFrame();
    if (loaded == 2 && main)
        main->SetProgress(1, 1, true, LoadKesString(IDS_REPORT_DEFAULTS_USED));
    if (main)
        main->SetProgress(0, 0, false, QString());
    return true;
}

void CRowView::OnBeginPrinting(QPainter& dc, PrintInfo& info)
{
    info.m_nCurPage = 1;
    // Cleared before the early returns below, so a run that finds nothing to print has a page
    // count of 0 and no stale pages.
    m_pageRows.clear();
    m_pageColumns.clear();
    m_nPageCount = 0;
    // The identifiers to print, filled again for every run: a preview runs the flow for each
    // rendering of its pages.
    std::vector<std::int32_t>& items = m_infoSheet.m_printItems;
    items.clear();
    CKesDoc* doc = GetDocument();
    const int count = doc && doc->m_mainSet.IsOpen() ? doc->m_mainSet.GetCount() : 0;
    const CRangeSet& range = m_infoSheet.m_printRange;
    std::int32_t first = 0, last = 0, value = 0;
    // Each range is clipped to the positions that exist: -5..12 over 10 records yields 0..9, and a
    // count of 0 yields nothing. The list holds record identifiers, not positions, because
    // PrintReportPage finds its records with MoveToID; positions without a positive identifier are
    // left out.
    for (auto pos = range.GetHeadPosition(); doc && range.GetNext(pos, first, last, value);)
        for (std::int64_t p = std::max(first, 0); p <= std::min(last, count - 1); ++p)
            if (const std::int32_t id = doc->m_mainSet.GetIDAt(int(p)); id > 0)
                items.push_back(id);
    if (items.empty()) {
        info.m_bContinuePrinting = false;
        info.SetMaxPage(0);
        return;
    }
    // The branch comes after the list is filled because the Info Sheet printer works from the same
    // m_printItems. m_bReportPrinting is not set on this path.
    if (m_bInfoSheetMode) {
        m_infoSheet.m_pDoc = doc;
        m_infoSheet.OnBeginPrinting(dc, info);
        return;
    }
    m_bReportPrinting = true;
    QPaintDevice* device = dc.device();
    const int horzRes = std::max(1, device->width()), vertRes = std::max(1, device->height());
    const int dpiX = std::max(1, device->logicalDpiX()), dpiY = std::max(1, device->logicalDpiY());
    m_nDeviceWidth = horzRes;
    m_nDeviceHeight = vertRes;
    // The printer's unprintable edge, in 1/1000 inch before it meets the margins.
    if (QPrinter* printer = info.m_pPrinter) {
        const QRect paint = printer->pageLayout().paintRectPixels(printer->resolution());
        // The margin can only grow here: an edge of 150 pixels at 600 dpi is 250 units, so a
        // margin of 500 stays.
        m_nLeftMargin = std::max(m_nLeftMargin, int(paint.left() * 1000LL / dpiX));
        m_nTopMargin = std::max(m_nTopMargin, int(paint.top() * 1000LL / dpiY));
    }
    if (info.m_bPreview)
        info.SetMaxPage(kPreviewPages);
    const int pageHeight = int(vertRes * 1000LL / dpiY);
    m_nUsableHeight = std::max(1, pageHeight - m_nTopMargin);
    // The footer stays on the page whatever the top margin.
    m_nBottomLimit = std::min(pageHeight - 500, m_nUsableHeight);
    // m_nUsableWidth also serves as the x coordinate of the right edge. A page of 5100 by 6600
    // pixels at 600 dpi with margins of 500 gives 7500 by 10500 units. The smaller ratio, 6600 /
    // 10500 = 0.629 rather than 5100 / 7500 = 0.68, is used for both axes, so neither direction
    // runs off the device.
    m_nUsableWidth = std::max(1, int(horzRes * 1000LL / dpiX) - m_nLeftMargin - 500);
    m_dReportScale = std::min(double(horzRes) / m_nUsableWidth, double(vertRes) / m_nUsableHeight);

    // Sizes and lines below 1 come only from damaged settings; they print as 1.
    const int dataSize = std::max(1, m_nDataSize), hfSize = std::max(1, m_nHFSize);
    const int titleSize = std::max(1, m_nTitleSize), colSize = std::max(1, m_nColSize);
    const int lines = std::max(1, m_nLinesPerRow);
    const bool header = !m_strHeader.isEmpty(), footer = !m_strFooter.isEmpty(), title = !m_strTitle.isEmpty();
    m_fontData = CReportTemplate::ReportFont(m_strFontFace, dataSize);
    if (header || footer)
        m_fontHF = CReportTemplate::ReportFont(m_strFontFace, hfSize);
    if (title)
        m_fontTitle = CReportTemplate::ReportFont(m_strFontFace, titleSize);
    m_fontColHead = CReportTemplate::ReportFont(m_strFontFace, colSize);

    // Heights turn points into 1/1000 inch (72 points to the inch) with some line spacing: two
    // lines of 12 points give 2 * 12 * 1100 / 72 = 366, a 20 point title 333. Header and title
    // heights are 0 when their text is empty.
    m_nNonTextWidth = dataSize * 91;
    m_nPrintRowHeight = std::max(1, lines * dataSize * 1100 / 72);
    m_nHFLineHeight = header || footer ? hfSize * 1200 / 72 : 0;
    m_nTitleHeight = title ? titleSize * 1200 / 72 : 0;
    m_nColHeadHeight = colSize * 1200 / 72;
    // Two footer lines are reserved because the footer is drawn one line above the bottom limit.
    // With 10500 usable units, a top margin of 500, title 333, header 166, headings 233 and footer
    // 332, the room is 8936, which holds 24 rows of 366.
    const int room = m_nUsableHeight - m_nTopMargin - m_nTitleHeight - (header ? m_nHFLineHeight : 0) - m_nColHeadHeight -
                     (footer ? 2 * m_nHFLineHeight : 0);
    m_nRowsPerPrintPage = std::max(1, room / m_nPrintRowHeight);

    // Entries that name no field of this collection (another collection's settings, the default
    // list on a small one) are left out here, for the page walk and the drawing alike.
    const int fields = FieldCount();
    std::vector<int> columns;
    for (int e : m_columns)
        if (e >= -1 && e < fields)
            columns.push_back(e);
    // The indexes in m_columnPages and m_pageColumns refer to this filtered list, so m_columns
    // must not change until the run ends.
    m_columns = std::move(columns);

    // The first column page starts at 0 even when the list is empty, so BuildPageArrays gets at
    // least one.
    m_columnPages.assign(1, 0);
    const int n = int(m_columns.size());
    int x = m_nLeftMargin;
    for (int i = 0; i < n; ++i) {
        const int e = m_columns[std::size_t(i)];
        // Any entry below 1 acts as a break. It starts a page only if a column was already placed
        // and it is not the last entry, so {1, 2, -1, 3} gives pages {0, 2}. The page starts at
        // the break itself, which PrintReportPage skips.
        if (e < 1) {
            if (x > m_nLeftMargin && i != n - 1 && m_columnPages.back() != i)
                m_columnPages.push_back(i);
            x = m_nLeftMargin;
            continue;
        }
        const int w = ColumnPrintWidth(e);
        // A column too wide for any page still gets one page, not an empty one before it.
        if (x + w > m_nUsableWidth && x > m_nLeftMargin) {
            m_columnPages.push_back(i);
            x = m_nLeftMargin;
        }
        x += w;
    }
    BuildPageArrays(m_columnPages, int(items.size()), m_nRowsPerPrintPage, m_nPageOrder, m_pageRows, m_pageColumns);
    m_nPageCount = int(m_pageRows.size());
}

// The page walk and the drawing both take widths from here, so they agree on where a page ends. It
// relies on m_nNonTextWidth, which OnBeginPrinting computes first; an unknown column counts as
// non-text.
int CRowView::ColumnPrintWidth(int field) const
{
    CKesDoc* doc = GetDocument();
    const CColumnInfo* info = doc ? doc->m_mainSet.Column(field) : nullptr;
    return info && info->m_nSqlType == CKesSet::TYPE_VARCHAR ? std::max(1, m_nColumnWidth) : std::max(1, m_nNonTextWidth);
}

void CRowView::OnPrepareDC(QPainter& dc, PrintInfo* pInfo)
{
    if (!pInfo)
        return;
    if (m_bInfoSheetMode) {
        m_infoSheet.OnPrepareDC(dc, *pInfo);
        return;
    }
    // Reached without a running report when OnBeginPrinting found no records.
    if (!m_bReportPrinting) {
        pInfo->m_bContinuePrinting = false;
        return;
    }
    SetReportMapping(dc);
    // A preview is not stopped here; a page past the end is refused by PrintReportPage, and
    // OnPrint then ends the run.
    if (!pInfo->m_bPreview && pInfo->m_nCurPage > m_nPageCount)
        pInfo->m_bContinuePrinting = false;
}

void CRowView::OnPrint(QPainter& dc, PrintInfo& info)
{
    if (m_bInfoSheetMode) {
        m_infoSheet.PrintPage(dc, info);
        return;
    }
    if (!m_bReportPrinting)
        return;
    SetReportMapping(dc);
    // m_nCurPage counts from 1, the page arrays from 0.
    if (!PrintReportPage(dc, info.m_nCurPage - 1)) {
        info.m_bContinuePrinting = false;
        return;
    }
    if (info.m_nCurPage >= m_nPageCount)
        info.SetMaxPage(info.m_nCurPage);
}

bool CRowView::PrintReportPage(QPainter& dc, int page)
{
    if (page < 0 || page >= m_nPageCount)
        return false;
    CKesDoc* doc = GetDocument();
    if (!doc)
        return false;
    CKesSet& set = doc->m_mainSet;
    const std::vector<std::int32_t>& items = m_infoSheet.m_printItems;
    const int records = int(items.size());
    // Set before the header, title and footer macros are expanded for this page. With 24 rows per
    // page and 60 records, the third page covers records 49 to 60.
    m_nPageIndex = page;
    m_nFirstRecord = m_pageRows[std::size_t(page)] + 1;
    m_nLastRecord = std::min(m_nFirstRecord + m_nRowsPerPrintPage - 1, records);
    const int firstColumn = m_pageColumns[std::size_t(page)];
    const int n = int(m_columns.size());
    // The end of this page's columns: the start of the next column page.
    int endColumn = n;
    // The search needs m_columnPages in ascending order. With starts {0, 2}, the page at 0 ends
    // before 2 and the page at 2 runs to the end of the list.
    const auto next = std::upper_bound(m_columnPages.begin(), m_columnPages.end(), firstColumn);
    if (next != m_columnPages.end() && *next > 0)
        endColumn = *next;
    const int left = m_nLeftMargin, right = m_nUsableWidth;
    const int single = Qt::TextSingleLine | Qt::AlignVCenter;
    int y = m_nTopMargin;
    dc.setPen(QPen(Qt::black, 0));

    if (!m_strHeader.isEmpty()) {
        dc.setFont(m_fontHF);
        const int align = m_nHeaderLoc == 0 ? Qt::AlignLeft : Qt::AlignRight;
        dc.drawText(QRect(QPoint(left, y), QPoint(right, y + m_nHFLineHeight)), single | align, ExpandMacros(m_strHeader));
        y += m_nHFLineHeight;
    }
    if (!m_strTitle.isEmpty()) {
        dc.setFont(m_fontTitle);
        dc.drawText(QRect(QPoint(left, y), QPoint(right, y + m_nTitleHeight)), single | Qt::AlignHCenter, ExpandMacros(m_strTitle));
        y += m_nTitleHeight;
    }

    // Column headings; the cells of the page's columns are kept for the rows.
    struct Cell {
        int field, x, width;
    };
    std::vector<Cell> cells;
    dc.setFont(m_fontColHead);
    dc.setPen(QPen(Qt::black, 1));
    // The vertical lines span a full page of rows, even when fewer records are left.
    const int gridBottom = y + m_nColHeadHeight + m_nRowsPerPrintPage * m_nPrintRowHeight;
    int x = left;
    for (int i = firstColumn; i < endColumn; ++i) {
        const int e = m_columns[std::size_t(i)];
        // A break at the start of the page is the one that opened it and is passed over; a later
        // one ends the columns.
        if (e < 1) {
            if (x == left)
                continue;
            break;
        }
        const CColumnInfo* info = set.Column(e);
        if (!info)
            break;
        int w = ColumnPrintWidth(e);
        // A column wider than the room stands alone on its page (so the page walk placed it),
        // cut at the right edge.
        if (x + w > right && x > left)
            break;
        // The page's last entry is stretched to the right edge: at x 5300 its width becomes 2200.
        // The stretched width goes into the cell, so the data below lines up with the heading.
        if (i == n - 1 || i == endColumn - 1 || x + w > right)
            w = right - x;
        dc.drawLine(x, y, x, gridBottom);
        const QRect box = QRect(QPoint(x, y), QPoint(x + w, y + m_nColHeadHeight)).adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
        dc.drawText(box, single, FitText(dc, info->m_strLabel, box, single));
        cells.push_back({e, x, w});
        x += w;
    }
    dc.drawLine(right, y, right, gridBottom);
    y += m_nColHeadHeight;
    dc.setPen(QPen(Qt::black, 20));
    dc.drawLine(left + 5, y, right, y);
    dc.setPen(QPen(Qt::black, 1));

    dc.setFont(m_fontData);
    // The same flags go to FitText and drawText, so text is shortened by the measure it is drawn
    // with.
    const int flags = (m_nLinesPerRow <= 1 ? Qt::TextSingleLine : 0) | Qt::TextWordWrap | Qt::AlignVCenter;
    for (int number = m_nFirstRecord; number <= m_nLastRecord; ++number) {
        // This moves the document's own record set, and GetFieldText below reads from the record
        // it lands on.
        if (!set.MoveToID(items[std::size_t(number - 1)]))
            continue;  // an unreachable record takes no room
        if (y + m_nPrintRowHeight > m_nBottomLimit)
            break;
        for (const Cell& cell : cells) {
            // A stretched width is zero or less when the left margin reaches the right edge.
            if (cell.width <= 0)
                continue;
            const QRect box = QRect(cell.x, y, cell.width, m_nPrintRowHeight).adjusted(kCellInset, kCellInset, -kCellInset, -kCellInset);
            dc.drawText(box, flags, FitText(dc, set.GetFieldText(cell.field), box, flags));
        }
        y += m_nPrintRowHeight;
        dc.drawLine(left, y, right, y);
    }

    if (!m_strFooter.isEmpty()) {
        dc.setFont(m_fontHF);
        const int align = m_nFooterLoc == 0 ? Qt::AlignLeft : Qt::AlignRight;
        dc.drawText(QRect(QPoint(left, m_nBottomLimit - 2 * m_nHFLineHeight), QPoint(right, m_nBottomLimit - m_nHFLineHeight)),
                    single | align, ExpandMacros(m_strFooter));
    }
    return true;
}

void CRowView::OnEndPrinting(QPainter& dc, PrintInfo& info)
{
    // The Info Sheet printer finishes before its mode flag and the shared identifier list are
    // cleared.
    if (m_bInfoSheetMode)
        m_infoSheet.OnEndPrinting(dc, info);
    // A preview renders its pages again whenever asked: its job ends when it closes.
    if (!info.m_bPreview)
        m_bInfoSheetMode = false;
    m_bReportPrinting = false;
    FreePrintFonts();
    m_pageRows.clear();
    m_pageColumns.clear();
    m_infoSheet.m_printItems.clear();
    // OnPrintDone is called here for a direct print and in OnEndPrintPreview for a preview, so
    // re-rendering preview pages does not signal the end of the job.
    if (!info.m_bPreview)
        OnPrintDone();
}

void CRowView::OnEndPrintPreview()
{
    m_bInfoSheetMode = false;
    OnPrintDone();
}
