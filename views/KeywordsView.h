#pragma once

#include "document/RecordWindows.h"

#include "platform/framework/FormView.h"

#include <cstdint>
#include <functional>
#include <vector>

class CKesDoc;
class CKeywFrame;
class CRecordThumbWnd;
class QFont;
class QFrame;
class QLabel;
class QLineEdit;
class QListWidget;
class QPushButton;

// The keywords of one record beside the collection's master list (form 1537). The user
// attaches and detaches keywords, makes, renames and deletes keywords of the collection,
// copies and pastes them, and moves to other records. Every change goes through the keyword
// operations of the main record set and is announced to the other windows with hints.
//
// Both lists keep keyword order (ignoring case, then exactly). The master list is filled when
// the window opens and afterwards follows this window's own changes only; the record list is
// filled again for every record and every keyword hint of another sender.
class CKeywordsView : public platform::framework::FormView, public IRecordWindow {
    Q_OBJECT
public:
    enum {
        IDD = 1537,
        IDC_RECORD_LIST = 1032,
        IDC_MASTER_LIST = 1033,
        IDC_THUMB_FRAME = 1035,
        IDC_ENTRY = 1034,
        IDC_ATTACH = 1036,
        IDC_DETACH = 1037,
        IDC_NEW = 1038,
        IDC_DELETE = 1039,
        IDC_RECORD_LABEL = 1302,
        IDC_MASTER_LABEL = 1304,
        IDC_RENAME = 1306,
    };

    CKeywordsView();
    ~CKeywordsView() override;

    CKesDoc* GetDocument() const;
    CKeywFrame* GetKeywFrame() const;
    std::int32_t GetRecordID() const { return m_nRecordID; }
    std::int32_t GetWindowRecordID() const override { return m_nRecordID; }
    // Shows another record; closes this window when another keywords window of the document
    // shows it already (that one comes to the front) or the record cannot be reached.
    void GoToRecord(std::int32_t id);
    int GetRecordPosition() const;  // in the visible list, -1 when not there
    void LoadRecordKeywords();
    void UpdateButtons();
    void CenterThumbFrame();
    void PasteIntoMasterList();
    QLineEdit* GetFocusedEdit() const;  // the entry when it has the focus

    void OnInitialUpdate() override;
    void OnUpdate(platform::framework::View* pSender, platform::framework::LPARAM lHint, platform::framework::Object* pHint) override;
    void OnActivateView(bool activate, platform::framework::View* pActivateView, platform::framework::View* pDeactiveView) override;
    void DoDataExchange(platform::framework::DataExchange& dx) override;  // binds the members to their controls

    // The control steps and buttons.
    void OnEntryChange();
    void OnMasterSelChange();
    void OnNew();
    void OnDelete();
    void OnRename();
    void OnAttach();
    void OnDetach();
    void OnCopyKeywords();
    void OnPaste();
    void OnGoToRecord();
    void OnCloseView();
    // The places of the controls for a client area of cx x cy.
    void Layout(int cx, int cy);

    // Tests script these; unset, the Go To Record dialog asks the number (0: cancelled) and
    // the document opens the thumbnail window.
    static std::function<int(CKesDoc* doc, int initial)> s_askRecordNumber;
    static std::function<void(CKesDoc* doc)> s_openThumbnails;

    // ---- members -------------------------------------------------------------------------------
    QPushButton* m_pRename = nullptr;        // 1306
    QLabel* m_pRecordLabel = nullptr;        // 1302, over the record list
    QLabel* m_pMasterLabel = nullptr;        // 1304, over the master list
    QPushButton* m_pDetach = nullptr;        // 1037
    QPushButton* m_pAttach = nullptr;        // 1036
    QPushButton* m_pDelete = nullptr;        // 1039
    QPushButton* m_pNew = nullptr;           // 1038
    QFrame* m_pThumbFrame = nullptr;         // 1035, holds the thumbnail
    QListWidget* m_pRecordList = nullptr;    // 1032, the record's keywords
    QListWidget* m_pMasterList = nullptr;    // 1033, every keyword (item data: the KID)
    QLineEdit* m_pEntry = nullptr;           // 1034, the keyword entry
    CRecordThumbWnd* m_pThumbWnd = nullptr;  // the record's thumbnail
    bool m_bSelecting = false;               // the view moves the master list's caret itself
    std::int32_t m_nRecordID = 0;            // the record shown; 0 until the window opens
    const QFont* m_pFont = nullptr;          // the font in use; null until the first layout
    QString m_strFontKey;                    // that font's description when it was taken

protected:
    void resizeEvent(QResizeEvent* event) override;
    void mouseDoubleClickEvent(QMouseEvent* event) override;

private:
    // The index of the item whose whole text is `text`, ignoring case; -1 when none.
    static int FindExact(const QListWidget* list, const QString& text);
    // A text into a list at its place in keyword order; its index.
    static int InsertKeyword(QListWidget* list, const QString& text);
    // Makes the master item of that text the caret item, shown, the selection unchanged.
    void CaretMove(const QString& text);
    void SetMasterCaret(int row);
    void Dispatch(std::int32_t kind, std::int32_t first, std::int32_t last, bool fromThis = true);
    void CloseFrame();
    void RefillRecordList();
    void MoveTo(std::int32_t id);  // GoToRecord and repaint, for ids above 0
    QListWidget* FocusedList() const;
    void ApplyColors();
};

// Commands of the keywords window.
inline constexpr unsigned ID_KEYWORDS_COPY = 27859;
inline constexpr unsigned ID_KEYWORDS_GOTO_RECORD = 27799;
inline constexpr unsigned ID_KEYWORDS_CLOSE_VIEW = 27816;
inline constexpr unsigned ID_KEYWORDS_EDIT_CLEAR = 27789;
// Messages and captions.
inline constexpr unsigned IDS_CONFIRM_DELETE_KEYWORD = 109;          // "%s" is deleted everywhere
inline constexpr unsigned IDS_CONFIRM_DELETE_KEYWORD_CAPTION = 110;
inline constexpr unsigned IDS_KEYWORD_NOT_MADE = 27774;
inline constexpr unsigned IDS_CONFIRM_DETACH_KEYWORD_CAPTION = 30387;
inline constexpr unsigned IDS_CONFIRM_DETACH_KEYWORD = 30388;        // "%s" leaves the record
inline constexpr int KEYWORDS_TEMPLATE_ID = 14;                     // document template, menu and icon
inline constexpr const char* KES_DELETING_KEYWORDS = "Deleting keywords";
