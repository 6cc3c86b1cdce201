#pragma once

#include "RowView.h"
#include "SavedSelection.h"

#include "document/RecordWindows.h"

#include <QFont>

#include <cstdint>
#include <functional>

class CGridFrame;
class CGridHeaderBar;
class QScrollBar;

// The grid list of a collection: one row per record of the document's visible list, one column
// per header column, under the frame's column header. Scrolls vertically as a row view and
// horizontally by whole columns: m_nHScroll is the first column shown, at x 0 of the view,
// and the header is moved left by that column's left edge so both stay together.
//
// Invariants: 0 <= m_nHScroll <= the header's last first column (after UpdateScrollSizes).
// A paint fills bands only; the cell texts are read at idle time, one row per pass.
class CGridView : public CRowView, public IRecordListView {
    Q_OBJECT
public:
    CGridView();
    ~CGridView() override;

    CGridFrame* GetGridFrame() const;
    CGridHeaderBar* GetHeader() const;

    int GetRowCount() const override;
    int RowOfRecord(std::int32_t id) const override;
    void DrawRow(QPainter& dc, int row, int y, int mode) override;
    QSize GetRowSize(QPaintDevice* device) override;
    void OnPrintDone() override;
    virtual int GetColumnCount() const;
    virtual int GetColumnsWidth(int n) const;

    void OnInitialUpdate() override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    void UpdateScrollSizes() override;
    void OnHScroll(int action, int trackPosition) override;
    void HScrollToColumn(int column);
    void OnColumnsChanged(int first, int last);
    void OnSortRequest(int column);
    void UpdateSortMarks();
    std::int32_t GetTopRecordID() const override;
    bool PrintOptions();
    bool OnPreparePrinting(platform::framework::PrintInfo& info) override;
    void OnEndPrintPreview() override;
    // The preview through the application, which says whether to maximise the frame again.
    void OnFilePrintPreview() override;
    int ClientHeight() const override;
    // Activated: the status bar shows the current record's number and the record count.
    void OnActivateView(bool activate, platform::framework::View* pActivateView, platform::framework::View* pDeactiveView) override;

    // The grid font for the view's size: the application's font, or with "ScaleFont" the
    // font for that size.
    void ChooseFont();
    // Go To Record with the number the user gave: row n - 1 made active; another number is
    // message 30261. True when it was in range.
    bool GoToRecord(int n);
    // Text shortened to fit `room` pixels with the ellipsis; text as wide as the room or
    // narrower stays whole.
    static QString ShortenText(const QFontMetrics& metrics, const QString& text, int room, const QString& ellipsis);

    // Commands.
    void OnSelectNone();
    void OnSelectAll();
    void OnInvertSelection();
    void OnCloseView();
    void OnDeleteRecords();
    void OnAddFiles();
    void OnGoToRecord();
    void OnOpenInfoSheet();
    bool CanAddRecords() const;

    // Tests script these; unset, the Go To Record dialog asks the number (0: cancelled), the
    // document opens the Info Sheet of the current record and the thumbnail window.
    static std::function<int(CKesDoc* doc, int initial)> s_askRecordNumber;
    static std::function<void(CKesDoc* doc)> s_openInfoSheet;
    static std::function<void(CKesDoc* doc)> s_openThumbnails;

    // ---- members -----------------------------------------------------------------------------
    QFont m_gridFont;                     // the font of the cells
    CSavedSelection m_savedSelection;     // the document's selection while printing
    bool m_bRestoreAfterPrint = false;    // the saved selection goes back when printing ends
    bool m_bRemaximize = false;           // maximise the frame again after a preview
    int m_nHScroll = 0;                   // first column shown

protected:
    void resizeEvent(QResizeEvent* event) override;
    void keyPressEvent(QKeyEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    // Files dropped from other programs go to the document's intake; records are taken by
    // thumbnail windows only.
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dragMoveEvent(QDragMoveEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    QColor BandColour(int row) const;
    QColor BelowRowsColour() const;
    void DrawMarks(QPainter& dc, int row, int y);
    QScrollBar* m_pHScrollBar = nullptr;
    bool m_bSettingHScroll = false;
};

// Commands of the grid.
inline constexpr unsigned ID_GRID_NEW_RECORD = 27771;
inline constexpr unsigned ID_GRID_DELETE_RECORDS = 27772;
inline constexpr unsigned ID_GRID_ADD_FILES = 27777;
inline constexpr unsigned ID_GRID_SELECT_NONE = 27790;
inline constexpr unsigned ID_GRID_GOTO_RECORD = 27799;
inline constexpr unsigned ID_GRID_SELECT_ALL = 27800;
inline constexpr unsigned ID_GRID_INVERT_SELECTION = 27805;
inline constexpr unsigned ID_GRID_CLOSE_VIEW = 27816;
inline constexpr unsigned IDS_GOTO_OUT_OF_RANGE = 30261;  // "%d" is not a record number here
inline constexpr unsigned IDS_GRID_CAPTION = 30298;       // the frame caption, with the title
inline constexpr int GRID_TEMPLATE_ID = 11;               // document template, menu and icon
