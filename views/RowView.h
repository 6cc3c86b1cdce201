#pragma once

#include "InfoSheetPrinter.h"
#include "ReportTemplate.h"

#include "document/RangeSet.h"

#include "platform/framework/View.h"

#include <QFont>
#include <QRect>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <memory>
#include <vector>

class CKesDoc;
class QPaintDevice;
class QScrollBar;

// The base of the views that show one record per row: vertical scrolling over any number of
// rows, keyboard and mouse moves over the document's selection, rows completed at idle time,
// and the printing of rows as a paginated row report (or, in Info Sheet mode, one Info Sheet
// per record). A subclass supplies the rows: their count, size and drawing, and the row of a
// record; it points m_pSelection at the document's selection and fills the print range.
//
// Invariants: m_nTopRow >= 0 and m_nScrollScale >= 1. The scroll bar counts units of
// m_nScrollScale rows, so its range never exceeds 8,192 units whatever the row count. A paint
// draws only the fast background of each row it meets (DrawRow mode 0) and queues the row in
// m_pendingRows; each idle message completes the first queued row (mode 1) and unqueues it, so
// a paint never reads the database. A jump of a page or more, and a minimised frame, drop the
// queue. The row height used for any division is at least 1.
class CRowView : public platform::framework::View {
    Q_OBJECT
public:
    CRowView();
    ~CRowView() override;

    CKesDoc* GetDocument() const;

    // What the subclass supplies.
    virtual int GetRowCount() const = 0;
    virtual int RowOfRecord(std::int32_t id) const = 0;  // -1 when the record has no row
    // mode 0 fast background, 1 full contents, 2 frame and selection marks; row = row count
    // stands for the area below the last row.
    virtual void DrawRow(QPainter& dc, int row, int y, int mode) = 0;
    virtual QSize GetRowSize(QPaintDevice* device) = 0;
    virtual void OnPrintDone() = 0;

    enum RowMode { ROW_FAST = 0, ROW_FULL = 1, ROW_MARKS = 2 };

    virtual void SetActiveRow(int row, bool force = false, bool noScroll = false);
    virtual void OnIdleUpdate();
    virtual void UpdateScrollSizes();
    // A scroll-bar action of the horizontal kind (QAbstractSlider::SliderAction); the row view
    // has no columns, a subclass may.
    virtual void OnHScroll(int action, int trackPosition) {}
    // A scroll-bar action (QAbstractSlider::SliderAction) with the track position in units.
    virtual void OnVScroll(int action, int trackPosition);

    void RowsInRect(const QRect& rect, int& first, int& last, bool partial) const;
    QRect RowRect(int first, int last) const;
    int RowsPerPage() const;  // client height / row height, rounded up
    // Mode 1 draws the rows' marks at once (DrawRow mode 2); any other mode invalidates them.
    void InvalidateRows(int first, int last, int mode);
    void UpdateRow(int row);  // the row's full contents at once
    void ScrollToRow(int row);

    // The header and footer macros of the row report expanded for the page being printed.
    QString ExpandMacros(const QString& text) const;
    // The text shortened from its end, with the ellipsis text appended, until it fits rect
    // (measured as drawn with flags: width only for single-line flags, else width and height).
    QString FitText(QPainter& dc, const QString& text, const QRect& rect, int flags) const;
    // The same, one character at a time from the full length down; the reference of FitText.
    QString FitTextByWalk(QPainter& dc, const QString& text, const QRect& rect, int flags) const;

    virtual int ClientWidth() const;
    virtual int ClientHeight() const { return height(); }
    int ScrollBarWidth() const;
    QScrollBar* VerticalScrollBar() const { return m_pVScrollBar; }

    // The record commands 59648..59651 and their states.
    void OnRecordCommand(unsigned id);
    bool IsRecordCommandEnabled(unsigned id) const;

    void OnInitialUpdate() override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    void OnDraw(QPainter& dc) override;
    void OnPrepareDC(QPainter& dc, platform::framework::PrintInfo* pInfo) override;
    bool OnPreparePrinting(platform::framework::PrintInfo& info) override;
    void OnBeginPrinting(QPainter& dc, platform::framework::PrintInfo& info) override;
    void OnPrint(QPainter& dc, platform::framework::PrintInfo& info) override;
    void OnEndPrinting(QPainter& dc, platform::framework::PrintInfo& info) override;
    void OnEndPrintPreview() override;

    // The page arrays of a row report: for each page its first record index and its first
    // column index. columnPages holds the first column of each column page; pageOrder 1 puts
    // all column pages of a block of rows before the next rows, 0 all row blocks of one column
    // page first.
    static void BuildPageArrays(const std::vector<int>& columnPages, int records, int rowsPerPage, int pageOrder,
                                std::vector<int>& pageRows, std::vector<int>& pageColumns);

    // ---- members -----------------------------------------------------------------------------
    int m_nSelectionMode = 2;             // extended selection, the only mode used
    bool m_bPartialRows = true;           // a row partly inside a rectangle counts as inside
    int m_nTopRow = 0;                    // first visible row
    int m_nShiftAnchor = 0;               // where a Shift range starts
    int m_nScrollScale = 1;               // rows per scroll-bar unit
    bool m_bShiftDown = false;            // Shift is held
    int m_nRowWidth = 0;                  // pixels, from GetRowSize
    int m_nRowHeight = 0;
    CRangeSet* m_pSelection = nullptr;    // the document's selection; its current is the active row

    CReportTemplate m_reportTemplate;     // bound to the report variables below while printing
    QString m_strTitle, m_strFooter, m_strHeader, m_strFontFace;
    int m_nFooterLoc = 1, m_nHeaderLoc = 1;  // 0 left, otherwise right
    int m_nLinesPerRow = 2;
    int m_nColumnWidth = 1200;            // text columns, 1/1000 inch
    int m_nTitleSize = 20, m_nHFSize = 10, m_nColSize = 14, m_nDataSize = 12;  // points
    int m_nUsableWidth = 0, m_nUsableHeight = 0;  // 1/1000 inch
    int m_nPageIndex = 0;
    int m_nPageOrder = 1;                 // "CollateList"
    int m_nDeviceWidth = 0, m_nDeviceHeight = 0;  // pixels
    int m_nLeftMargin = 500, m_nTopMargin = 500;  // 1/1000 inch
    int m_nBottomLimit = 0;
    std::vector<int> m_columns;           // field indexes in order, -1 a page break

    int m_nNonTextWidth = 0;              // computed print metrics, 1/1000 inch
    int m_nPrintRowHeight = 1;
    int m_nHFLineHeight = 0, m_nTitleHeight = 0, m_nColHeadHeight = 0;
    int m_nRowsPerPrintPage = 1;
    int m_nFirstRecord = 0, m_nLastRecord = 0;  // record numbers of the page being printed
    int m_nPageCount = 0;
    std::vector<int> m_pageRows, m_pageColumns;  // first record index and first column of each page
    std::vector<int> m_columnPages;       // first column of each column page, ascending
    QFont m_fontData, m_fontTitle, m_fontHF, m_fontColHead;

    CRangeSet m_pendingRows;              // rows still to be drawn in full
    bool m_bInfoSheetMode = false;        // printing one Info Sheet per record
    // Prints the Info Sheets; its print range, identifier list and document serve the row
    // report as well.
    CInfoSheetPrinter m_infoSheet;
    QString m_strEllipsis;                // string 30268

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;

    bool IsFrameMinimized() const;
    bool IsFrameMaximized() const;
    // The isotropic mapping of the report: logical units of about 1/1000 inch.
    void SetReportMapping(QPainter& dc) const;
    // One page of the row report; false when the page is beyond the report.
    bool PrintReportPage(QPainter& dc, int page);
    int FieldCount() const;
    int ColumnPrintWidth(int field) const;  // 1/1000 inch: text columns and the others
    void FreePrintFonts();

    QRegion m_paintRegion;                // the region being painted
    bool m_bReportPrinting = false;       // a row report run is on
    double m_dReportScale = 1.0;          // device pixels per logical unit while printing

private:
    // A row drawn at once: the paint triggered by repaint() draws only these.
    struct ImmediateRow {
        int first = -1, last = -1, mode = ROW_FAST;
    };
    ImmediateRow m_immediate;
    QScrollBar* m_pVScrollBar = nullptr;
    bool m_bSettingScroll = false;        // the scroll bar is being set, not moved
    int m_nVScrollRange = 0, m_nVScrollPage = 1;
    void SetScrollBar(int range, int page, int position);
    void ExtendSelectionToCurrent();
};

inline constexpr unsigned IDS_ROW_ELLIPSIS = 30268;
inline constexpr unsigned IDS_REPORT_DEFAULTS_USED = 30441;  // "no stored report settings" status text
