#pragma once

#include "InfoSheetPrinter.h"

#include "document/RecordWindows.h"

#include "platform/framework/FormView.h"

#include <QBrush>
#include <QFont>
#include <QSet>
#include <QStringList>
#include <QVector>

#include <cstdint>
#include <vector>

class CKesDoc;
class CKeywordEntryEdit;
class CLongTextEdit;
class CRecFrame;
class CRecordThumbWnd;
class CSheetFieldEdit;
class QLabel;
class QListWidget;
class QMimeData;
class QScrollBar;

// The Info Sheet: the form of one record. A label and a value box per field row (every visible
// field from column 1 on, in field order; only as many rows as fit show, under a scroll bar),
// the first long text, the record's keywords with an entry box, and its thumbnail. The form
// reads the record through a snapshot of its own and writes through the document's main set.
//
// Edits are never dropped silently: every move to another record, every hint that reloads the
// record and every close saves first, and stays when saving fails (the form keeps the user's
// values). Only the fields the user changed since loading are written, so another user's
// change to another field survives; after a Yes to "changed by another user" (30379) every
// field that differs is written. m_fieldTexts, m_loadedTexts are indexed by column; the row
// controls by visible row; row i shows field m_fieldRows[m_nScrollPos + i].
class CRecView : public platform::framework::FormView, public IRecordWindow {
    Q_OBJECT
public:
    CRecView();
    ~CRecView() override;

    CKesDoc* GetDocument() const;
    CRecFrame* GetRecFrame() const;
    std::int32_t GetRecordID() const { return m_nRecordID; }
    std::int32_t GetWindowRecordID() const override { return m_nRecordID; }
    bool SaveRecordWindow() override;
    int GetRecordIndex() const;  // position in the visible list, -1 without a record

    // ---- the form (RecView.cpp) ---------------------------------------------------------------
    void LoadRecord(bool blank);
    bool SaveRecord();
    bool CollectEdits();
    bool FieldsNeedSave();
    bool LongTextNeedsSave();
    void GoToRecord(std::int32_t id);
    void Layout(int cx, int cy, bool noRedraw);
    bool ShowRows(int first);
    void BuildFieldRows();
    void CreateFieldControls();
    // The deferred part of opening, done on the first paint: the record itself is read, and on
    // the paint after it the thumbnail.
    void CompleteDeferredLoad();

    void OnInitialUpdate() override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    void OnActivateView(bool activate, platform::framework::View* pActivateView, platform::framework::View* pDeactiveView) override;
    void OnVScroll(int action);

    // ---- commands (RecViewCommands.cpp) -------------------------------------------------------
    void RegisterCommands();
    void NavigateFields(int key);
    void AttachTypedKeyword(const QString& text);
    QWidget* GetFocusedEdit() const;  // a line or text edit of the form that has the focus
    void OnRecordFirst();
    void OnRecordLast();
    void OnCopyRecord();                 // 27810: the shown record on the clipboard
    // 27842-27844: the clipboard's record into the shown one (a CKesDoc paste mode).
    void PasteRecordFields(int mode);
    void OnRecordNext();
    void OnRecordPrev();
    void OnSaveRecord();
    void OnRevert();
    void OnGoToRecord();
    void OnCloseView();
    void OnDelete();
    void OnDroppedFiles(const QStringList& paths);
    static QStringList DroppedPaths(const QMimeData* data);  // the local files of a text/uri-list
    void OnThumbnailDoubleClick();
    bool OnPreparePrinting(platform::framework::PrintInfo& info) override;
    void OnBeginPrinting(QPainter& painter, platform::framework::PrintInfo& info) override;
    void OnPrepareDC(QPainter& painter, platform::framework::PrintInfo* pInfo) override;
    void OnPrint(QPainter& painter, platform::framework::PrintInfo& info) override;
    void OnEndPrinting(QPainter& painter, platform::framework::PrintInfo& info) override;
    void OnEndPrintPreview() override;

    // Tests script the Go To Record question (the number; 0: cancelled). Unset, the dialog asks.
    static std::function<int(CRecView* view, int initial)> s_askRecordNumber;

    // ---- members ------------------------------------------------------------------------------
    CKeywordEntryEdit* m_pKeywordEntry = nullptr;    // 1078
    QScrollBar* m_pScrollBar = nullptr;              // 1274
    QListWidget* m_pKeywordList = nullptr;           // 1273
    QWidget* m_pThumbStatic = nullptr;               // 1002, frame of the thumbnail
    CInfoSheetPrinter m_printer;
    QVector<int> m_fieldRows;                 // the field (column) of each row
    QStringList m_fieldTexts;                 // the form's text of each column
    QStringList m_loadedTexts;                // each column's text as last loaded or saved
    QSet<int> m_changedFields;                // columns the user changed since loading
    QStringList m_storedTexts;                // each column's stored text, read before asking 30379
    std::vector<QLabel*> m_labels;            // row labels, 8000 + row
    std::vector<CSheetFieldEdit*> m_edits;    // row values, 9000 + row
    CLongTextEdit* m_pLongText = nullptr;     // 1271
    std::int32_t m_nRecordID = -1;            // the record shown; -1 none
    QFont m_font;                             // the font in use
    int m_nLastCx = 0, m_nLastCy = 0;         // the last laid-out size
    bool m_bDeferredLoad = false;             // the first paint loads the record
    bool m_bSecondPaint = false;              // the paint after it gives the thumbnail its document
    bool m_bSave = true;                      // false once the record was deleted
    bool m_bFieldsChanged = false;            // a field was changed since loading
    bool m_bOverwriteAll = false;             // the user chose to write every differing field
    bool m_bRecordGone = false;               // the last save found no such record any more
    int m_nVisibleRows = 0;
    int m_nScrollMax = 0, m_nScrollPos = 0;
    QBrush m_brBackground;                    // the light scheme's window colour
    CRecordThumbWnd* m_pThumbWnd = nullptr;
    bool m_bRemaximize = false;               // maximise the frame again after a preview
    QString m_strModStamp;                    // the record's RecModTime as loaded
    QColor m_crEditText;                      // the text colour of writable boxes

protected:
    void OnFilePrintPreview() override;  // the preview remembers whether to maximise again
    void paintEvent(QPaintEvent* event) override;
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;
    void dragEnterEvent(QDragEnterEvent* event) override;
    void dropEvent(QDropEvent* event) override;

private:
    void FillRows();                          // the visible rows from the field texts
    void KeepRowTexts();                      // the visible rows' texts into the field texts
    void ApplyFieldColours(CSheetFieldEdit* edit);
    bool CanUpdate() const;                   // the main set can change records
    void SendHint(std::int32_t kind);
    void ReportSaveFailure(const QString& reason);
    void Repaint();
    bool m_bSelecting = false;                // the keyword list's selection is set by the program
};

// Strings and commands of the Info Sheet.
inline constexpr unsigned INFOSHEET_TEMPLATE_ID = 7;      // document template, menu and icon
inline constexpr unsigned IDD_INFO_SHEET = 131;           // form template
inline constexpr int IDC_KEYWORD_ENTRY = 1078;
inline constexpr int IDC_FIELD_SCROLL = 1274;
inline constexpr int IDC_KEYWORD_LIST = 1273;
inline constexpr int IDC_SHEET_THUMB_FRAME = 1002;
inline constexpr int IDC_LONG_TEXT = 1271;
inline constexpr int IDC_FIELD_LABEL = 8000;              // + row
inline constexpr int IDC_FIELD_EDIT = 9000;               // + row
inline constexpr unsigned ID_SAVE_RECORD = 27838;
inline constexpr unsigned ID_REVERT_RECORD = 27773;
inline constexpr unsigned ID_COPY_RECORD = 27810;
inline constexpr unsigned ID_PASTE_RECORD_NON_EMPTY = 27842;
inline constexpr unsigned ID_PASTE_RECORD_OVERWRITE = 27843;
inline constexpr unsigned ID_PASTE_RECORD_INTO_EMPTY = 27844;
inline constexpr unsigned ID_RECORD_GOTO = 27799;
inline constexpr unsigned ID_SHEET_CLOSE_VIEW = 27816;
inline constexpr unsigned ID_RECORD_DELETE = 27772;
inline constexpr unsigned ID_EDIT_CLEAR_TEXT = 27789;
inline constexpr unsigned ID_EDIT_SELECT_ALL_TEXT = 27800;
inline constexpr unsigned IDS_SEVERAL_FILES_DROPPED = 106;
inline constexpr unsigned IDS_RECORD_NOT_SAVED = 30345;   // formatted with the reason
inline constexpr unsigned IDS_INFO_SHEET_NO_DOC = 30375;  // formatted with the record identifier
inline constexpr unsigned IDS_INFO_SHEET_CAPTION = 30378;
inline constexpr unsigned IDS_FIELDS_CHANGED_ELSEWHERE = 30379;
inline constexpr unsigned IDS_LONG_TEXT_CHANGED_ELSEWHERE = 30380;
inline constexpr unsigned IDS_REVERT_CAPTION = 30381;
inline constexpr unsigned IDS_CONFIRM_REVERT = 30382;
inline constexpr unsigned IDS_KEYWORD_NOT_DETACHED = 30389;     // formatted with the keyword
inline constexpr unsigned IDS_RECORD_GONE = 30980;        // the reason when the record no longer exists
inline constexpr int kSheetTextLimit = 255;               // characters typed into a field at most
inline constexpr const char* kInfoSheetTitle = "Info Sheet:  ";
