#pragma once

#include "InfoSheetPrinter.h"
#include "SavedSelection.h"

#include "document/RangeSet.h"
#include "document/RecordWindows.h"

#include "platform/framework/Ids.h"
#include "platform/framework/View.h"

#include <QFont>
#include <QRegion>
#include <QSize>
#include <QString>

#include <cstdint>
#include <vector>

class CKesDoc;
class DIB;
class QMimeData;
class QScrollBar;

// The grid of thumbnails of a collection window: one square cell per record of the document's
// visible list, row by row, with an optional caption strip under each image.
//
// Invariants: m_nTopCell is a multiple of m_nColumns in 0..m_nLastTopCell; m_nRows and
// m_nColumns are at least 1. A paint draws every cell frame and the images the document's
// cache already holds, and queues every other cell in m_pendingCells; each idle message
// completes the first queued cell (loading its thumbnail through the cache) and unqueues it,
// so a paint never reads the database. A position whose completion found no picture joins
// m_emptyCells and is drawn at once (caption and file state) from then on, until the list or
// its thumbnail changes. The vertical scroll bar counts cells: its value is the
// top cell, its page the cells shown, its maximum the last top cell.
class CThumbView : public platform::framework::View, public IRecordListView {
    Q_OBJECT
public:
    static constexpr int kCaptionStrip = 30;  // bottom pixels of a cell holding its caption

    CThumbView();
    ~CThumbView() override;

    CKesDoc* GetDocument() const;

    void OnInitialUpdate() override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    void OnDraw(QPainter& dc) override;
    void OnPrepareDC(QPainter& dc, platform::framework::PrintInfo* pInfo) override;
    bool OnPreparePrinting(platform::framework::PrintInfo& info) override;
    void OnBeginPrinting(QPainter& dc, platform::framework::PrintInfo& info) override;
    void OnPrint(QPainter& dc, platform::framework::PrintInfo& info) override;
    void OnEndPrinting(QPainter& dc, platform::framework::PrintInfo& info) override;
    void OnEndPrintPreview() override;
    // The preview through the application, which says whether to maximise the frame again.
    void OnFilePrintPreview() override;

    // Cell parts of DrawCell.
    enum CellPart { PART_FRAME = 0, PART_IMAGE = 1, PART_MARKERS = 2, PART_CAPTION = 3 };
    // Redraw kinds of DrawCells; any other kind queues the cells' images again.
    enum CellRedraw { REDRAW_QUEUE = 0, REDRAW_MARKERS = 1, REDRAW_CAPTION = 2 };

    // The cell in client coordinates; empty before the top cell, beyond the visible rows plus
    // one, or past 32766 pixels.
    QRect CellRect(int position) const;
    // One part of a cell; slot -1 is the position's own slot, printing passes the page's slot.
    void DrawCell(QPainter& dc, int position, int part, int slot = -1);
    void DrawCells(int first, int last, int kind);
    void UpdateScrollRange();
    void ScrollToCell(int position);
    void EnsureVisible(int position, bool makeCurrent);
    DIB* GetCellImage(int position, bool load);
    bool IsCellFilePresent(int position);
    std::int32_t GetTopRecordID() const override;
    // The print-range question (unless the user said not to ask again); true when there is
    // something to print. Nothing to print is said in a message; Cancel says nothing.
    bool PrintOptions();
    // The client area changed size: columns, rows, margin and scroll range.
    void Layout(int cx, int cy);
    // A scroll-bar action (QAbstractSlider::SliderAction) with the track position.
    void OnVScroll(int action, int trackPosition);

    int ClientWidth() const;
    int ClientHeight() const { return height(); }
    int ScrollBarWidth() const;  // the vertical scroll bar at the right edge, not client area

    // Command 27777: the intake, the user picking the files.
    void OnAddFiles();
    // The rule of the commands that add records: not busy, not read-only, and the main set
    // takes new records.
    bool CanAddRecords() const;

    // ---- choosing and opening records (ThumbViewInput.cpp) -------------------------------
    // The list position of the cell under a client point, or -1; cells of the partly shown
    // row below the last whole row are never hit. The caller checks it against the count.
    int HitTest(int x, int y) const;
    void OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers);
    void OnMouseMove(const QPoint& point, Qt::MouseButtons buttons);
    void OnLButtonUp(const QPoint& point);
    void OnLButtonDblClk(const QPoint& point, Qt::KeyboardModifiers modifiers);
    // False for a key the view leaves to the default handling.
    bool OnKeyDown(int key);
    void OnKeyUp(int key);
    // The record under the point becomes the only selected one; menu 714 is shown at
    // screenPoint and the chosen command is posted to the view.
    void OnContextMenu(const QPoint& point, const QPoint& screenPoint);
    // Dropped files go to the intake; refused with a beep while an operation runs.
    void OnDropFiles(const QStringList& paths);
    // WM_KES_DROP_RECORDS: records dragged onto this view at a client point.
    void OnDropRecords(int x, int y);
    void OnActivateView(bool activate, platform::framework::View* pActivateView, platform::framework::View* pDeactiveView) override;
    // Command 27799: the Go To Record dialog, then GoToRecordNumber.
    void OnGoToRecord();
    // Record number n (1..count) made visible and current; any other number shows 30261.
    void GoToRecordNumber(int n);
    // Commands 59648 to 59651: the target position, or -1 when the command is disabled.
    int RecordCommandTarget(unsigned id) const;
    bool IsDragCaptured() const { return m_bDragCaptured; }

    // The tick count the drag rules measure with (milliseconds); tests script it.
    using TickSource = std::function<std::uint32_t()>;
    static void SetTickSource(TickSource source);
    static std::uint32_t Ticks();
    // How the Go To Record dialog is asked: the number on OK, nothing on Cancel. The
    // default shows CGotoRecordDlg. Tests script it.
    // How a drag that leaves the program's window is run: the default is the platform's drag
    // with the data given (the view keeps ownership of it). Tests script it.
    using DragRunner = std::function<void(CThumbView* source, QMimeData* data)>;
    static void SetDragRunner(DragRunner runner);
    using RecordNumberAsker = std::function<bool(int& number)>;
    static void SetRecordNumberAsker(RecordNumberAsker asker);

    // ---- members -----------------------------------------------------------------------------
    CSavedSelection m_savedSelection;        // the document's selection while printing
    bool m_bInfoSheetMode = false;           // printing one Info Sheet per record
    // Prints the Info Sheets; its print range (list positions) and item list (positions for
    // thumbnail pages, records for Info Sheets) serve both kinds of printout.
    CInfoSheetPrinter m_infoSheet;
    int m_nTopCell = 0;                      // list position of the first visible cell
    int m_nLastTopCell = 0;                  // largest top cell
    int m_nRows = 1;                         // whole rows shown
    int m_nColumns = 1;                      // cells per row
    int m_nLeftMargin = 0;                   // blank pixels left of the grid
    bool m_bShiftDown = false;               // keyboard range selection
    int m_nShiftAnchor = -1;                 // its anchor position
    int m_nDragPosition = -1;                // -1 after every click and at the end of a drag
    std::uint32_t m_dwDragTick = 0;          // tick of a press on a record; 0 no drag
    std::uint32_t m_dwScrollTick = 0;        // tick of the last scroll of a drag
    QPoint m_dragStart;                      // where the button went down
    bool m_bDragCaptured = false;            // a drag of records is on
    QString m_strEllipsis;                   // string 30268
    CRangeSet m_pendingCells;                // positions whose image still has to be drawn
    int m_nPrintOffsetX = 0, m_nPrintOffsetY = 0;  // page margins centring the printed grid
    int m_nPrintPages = 0;                   // pages of the print run
    int m_nPrintScale = 1;                   // device pixels per screen pixel of the last print run
    int m_nPrintColumns = 1, m_nPrintRows = 1;  // cells on a printed page
    QFont m_captionFont;                     // caption font on screen
    bool m_bSelectionSaved = false;          // m_savedSelection holds the document's
    bool m_bRemaximize = false;              // maximise the frame again after a preview
    QSize m_fitAskedAt;                      // the client size the frame was last asked to fit
    CRangeSet m_emptyCells;                  // positions found to have no picture: drawn at once

protected:
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mousePressEvent(QMouseEvent* event) override;
    void mouseMoveEvent(QMouseEvent* event) override;
    void mouseReleaseEvent(QMouseEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void keyReleaseEvent(QKeyEvent* event) override;
    void contextMenuEvent(QContextMenuEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void EndPrintJob();  // the Info Sheet mode ends, the selection is the document's again
    void RegisterCommands();
    // A key's target position clamped, made visible and current; with Shift held the range
    // from the anchor joins the selection.
    void MoveToTarget(int target, int current);
    void EndDrag();
    void RunPlatformDrag();
    platform::framework::LRESULT OnIdleUpdate(platform::framework::WPARAM, platform::framework::LPARAM count);
    bool IsFrameMaximized() const;
    bool IsFrameMinimized() const;
    void PostFitFrame();
    // Asks the frame to fit itself to whole cells, once for each client size that needs it.
    void FitFrameIfNeeded();
    int RecordCount() const;
    QColor CellColour() const;
    int ThumbSize() const;      // 128 while printing
    int CellWidth() const;
    int CellHeight() const;
    QRect SlotRect(int position, int slot) const;
    void DrawFrame(QPainter& dc, const QRect& cell, bool record);
    // False when the cell is left out entirely (cut off at the bottom of a maximised frame).
    bool DrawImage(QPainter& dc, int position, const QRect& cell);
    void DrawMarkers(QPainter& dc, int position, const QRect& cell);
    void DrawCaption(QPainter& dc, int position, const QRect& cell);
    void ComputePrintGeometry(int horzRes, int vertRes);

    QScrollBar* m_pScrollBar = nullptr;  // the vertical scroll bar, at the right edge
    QRegion m_paintRegion;               // the region being painted
    bool m_bPrinting = false;            // a print run is on
    bool m_bSettingScroll = false;       // the scroll bar is being set, not moved
};

inline constexpr unsigned IDS_THUMB_ELLIPSIS = 30268;
// State icons of the caption strip: image, sound and movie records, file present or missing.
inline constexpr unsigned IDI_IMAGE_PRESENT = 149, IDI_IMAGE_MISSING = 147;
inline constexpr unsigned IDI_SOUND_PRESENT = 211, IDI_SOUND_MISSING = 212;
inline constexpr unsigned IDI_MOVIE_PRESENT = 213, IDI_MOVIE_MISSING = 214;

// Commands of the view.
inline constexpr unsigned ID_NEW_RECORD = 27771;      // a blank record
inline constexpr unsigned ID_DELETE_RECORDS = 27772;  // delete (a portfolio: detach) records
inline constexpr unsigned ID_ADD_FILES = 27777;       // add files to the collection
inline constexpr unsigned ID_SELECT_NONE = 27790;
inline constexpr unsigned ID_GOTO_RECORD = 27799;
inline constexpr unsigned ID_SELECT_ALL = 27800;
inline constexpr unsigned ID_INVERT_SELECTION = 27805;
inline constexpr unsigned ID_CLOSE_VIEW = 27816;
inline constexpr unsigned IDM_THUMB_CONTEXT = 714;       // the view's context menu
inline constexpr unsigned ID_CONTEXT_REMOVED = 27992;    // an item the view's context menu leaves out
inline constexpr unsigned IDS_NO_SUCH_RECORD = 30261;
inline constexpr unsigned IDS_THUMB_FRAME_TITLE = 30396;
inline constexpr int KES_DRAG_DELAY_MS = 150;  // a press longer than this starts a drag
inline constexpr int KES_DRAG_SCROLL_EDGE = 25;  // pixels at the top and bottom that scroll a drag
