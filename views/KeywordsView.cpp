/*
 * Shows one record's keywords beside the master list and turns clicks, menu commands and typing
 * into changes of the document's main record set. m_nRecordID names the record on show; the master
 * list items carry the keyword id as user data, and attaching and renaming read it from there. A
 * handler changes the record set first, then the list widgets, then announces the change through
 * Dispatch, and OnUpdate receives what other senders announce. The controls must be bound before
 * the signals are connected, and OnInitialUpdate must set the record and create the thumbnail
 * window before loading and layout can work. UpdateButtons derives the button states from the
 * entry text and the two selections.
 */
#include "KeywordsView.h"

#include "GotoRecordDlg.h"
#include "GridView.h"
#include "KeywFrame.h"
#include "RecordThumbWnd.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/KeywordOperations.h"
#include "document/ConfirmAllDlg.h"
#include "document/KesDoc.h"
#include "document/KeywordClipboard.h"
#include "document/RangeHint.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/DataExchange.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/ListSelection.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QClipboard>
#include <QFrame>
#include <QGuiApplication>
#include <QLabel>
#include <QLineEdit>
#include <QListWidget>
#include <QMetaObject>
#include <QMimeData>
#include <QMouseEvent>
#include <QPushButton>
#include <QResizeEvent>

#include <algorithm>
#include <exception>

using namespace platform::framework;

std::function<int(CKesDoc*, int)> CKeywordsView::s_askRecordNumber;
std::function<void(CKesDoc*)> CKeywordsView::s_openThumbnails;

namespace {

// Runs one step of a batch; an exception skips it.
template <class F>
void Guarded(F&& step)
{
    // Catches only std::exception and its descendants; anything else leaves the batch. What a step
    // did before it threw stays done, and the caller's loop goes on with the next item.
    try {
        step();
    } catch (const std::exception&) {
    }
}

// Does nothing when there is no main frame, so callers need no test of their own.
void ShowProgress(long current, long total, bool show, const QString& text = QString())
{
    if (CMainFrame* main = theApp.GetMainFrame())
        main->SetProgress(current, total, show, text);
}

}  // namespace

CKeywordsView::CKeywordsView() : FormView(IDD)
{
    // The connects below are skipped for null members, so the controls have to be bound by this
    // point; connecting earlier would leave the entry and lists without handlers and give no
    // error.
    UpdateData(false);
    DetachLayout();
    if (m_pEntry)
        connect(m_pEntry, &QLineEdit::textChanged, this, [this] { theApp.Guarded([this] { OnEntryChange(); }); });
    if (m_pMasterList) {
        connect(m_pMasterList, &QListWidget::itemSelectionChanged, this, [this] { theApp.Guarded([this] { OnMasterSelChange(); }); });
        connect(m_pMasterList, &QListWidget::itemDoubleClicked, this, [this] { theApp.Guarded([this] { OnAttach(); }); });
    }
    if (m_pRecordList) {
        connect(m_pRecordList, &QListWidget::itemSelectionChanged, this, [this] { UpdateButtons(); });
        connect(m_pRecordList, &QListWidget::itemDoubleClicked, this, [this] { theApp.Guarded([this] { OnDetach(); }); });
    }

    OnCommand(IDC_NEW, [this] { OnNew(); });
    OnCommand(IDC_DELETE, [this] { OnDelete(); });
    OnCommand(IDC_RENAME, [this] { OnRename(); });
    OnCommand(IDC_ATTACH, [this] { OnAttach(); });
    OnCommand(IDC_DETACH, [this] { OnDetach(); });

    // The edit commands act on the entry when it has the focus.
    const auto hasSelection = [this](CmdUI& ui) { ui.Enable(GetFocusedEdit() && GetFocusedEdit()->hasSelectedText()); };
    // The focused edit is looked up again when the command runs, since the focus may have moved
    // after the menu state was last worked out.
    OnCommand(ID_EDIT_CUT, [this] { if (QLineEdit* edit = GetFocusedEdit()) edit->cut(); });
    OnUpdateCommand(ID_EDIT_CUT, hasSelection);
    OnCommand(ID_EDIT_COPY, [this] { if (QLineEdit* edit = GetFocusedEdit()) edit->copy(); });
    OnUpdateCommand(ID_EDIT_COPY, hasSelection);
    // Inserting an empty string replaces the selected text, so only the selection goes;
    // QLineEdit::clear would empty the whole entry.
    OnCommand(ID_KEYWORDS_EDIT_CLEAR, [this] { if (QLineEdit* edit = GetFocusedEdit()) edit->insert(QString()); });
    OnUpdateCommand(ID_KEYWORDS_EDIT_CLEAR, hasSelection);
    OnCommand(ID_EDIT_UNDO, [this] { if (QLineEdit* edit = GetFocusedEdit()) edit->undo(); });
    OnUpdateCommand(ID_EDIT_UNDO, [this](CmdUI& ui) { ui.Enable(GetFocusedEdit() && GetFocusedEdit()->isUndoAvailable()); });
    OnCommand(ID_EDIT_PASTE, [this] { OnPaste(); });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CmdUI& ui) {
        const QClipboard* clipboard = QGuiApplication::clipboard();
        const QMimeData* mime = clipboard ? clipboard->mimeData() : nullptr;
        const QListWidget* list = FocusedList();
        // The entry accepts any clipboard text, while the two lists need keywords on the
        // clipboard. The focus therefore decides both whether Paste is enabled and, in OnPaste,
        // where the text goes.
        ui.Enable((GetFocusedEdit() && mime && mime->hasText()) || (list && (list == m_pMasterList || list == m_pRecordList) && AreKeywordsOnClipboard()));
    });
    OnCommand(ID_KEYWORDS_COPY, [this] { OnCopyKeywords(); });
    OnUpdateCommand(ID_KEYWORDS_COPY, [this](CmdUI& ui) {
        const QListWidget* list = FocusedList();
        ui.Enable(list && !list->selectedItems().isEmpty());
    });

    // Moving between records.
    const auto count = [this] {
        const CKesDoc* doc = GetDocument();
        return doc ? doc->m_mainSet.GetCount() : 0;
    };
    OnCommand(ID_RECORD_FIRST, [this] {
        if (CKesDoc* doc = GetDocument())
            MoveTo(doc->m_mainSet.GetIDAt(0));
    });
    // A record outside the visible list has position -1, which still differs from 0 and is below
    // count() - 1. First and Last thus lead back into the list, while Next and Previous need a
    // real position to step from. With no document count() is 0 and the commands are off.
    OnUpdateCommand(ID_RECORD_FIRST, [this, count](CmdUI& ui) { ui.Enable(count() > 0 && GetRecordPosition() != 0); });
    OnCommand(ID_RECORD_LAST, [this, count] {
        if (CKesDoc* doc = GetDocument())
            MoveTo(doc->m_mainSet.GetIDAt(count() - 1));
    });
    OnUpdateCommand(ID_RECORD_LAST, [this, count](CmdUI& ui) { ui.Enable(count() > 0 && GetRecordPosition() < count() - 1); });
    // The range is tested here as well as in the update handler, so a command that arrives at the
    // last record, or with position -1, does nothing.
    OnCommand(ID_RECORD_NEXT, [this, count] {
        const int p = GetRecordPosition();
        if (CKesDoc* doc = GetDocument(); doc && p >= 0 && p < count() - 1)
            MoveTo(doc->m_mainSet.GetIDAt(p + 1));
    });
    OnUpdateCommand(ID_RECORD_NEXT, [this, count](CmdUI& ui) {
        const int p = GetRecordPosition();
        ui.Enable(count() > 0 && p >= 0 && p < count() - 1);
    });
    OnCommand(ID_RECORD_PREV, [this] {
        const int p = GetRecordPosition();
        if (CKesDoc* doc = GetDocument(); doc && p > 0)
            MoveTo(doc->m_mainSet.GetIDAt(p - 1));
    });
    OnUpdateCommand(ID_RECORD_PREV, [this, count](CmdUI& ui) { ui.Enable(count() > 0 && GetRecordPosition() > 0); });
    OnCommand(ID_KEYWORDS_GOTO_RECORD, [this] { OnGoToRecord(); });
    OnUpdateCommand(ID_KEYWORDS_GOTO_RECORD, [](CmdUI& ui) { ui.Enable(true); });
    OnCommand(ID_KEYWORDS_CLOSE_VIEW, [this] { OnCloseView(); });
    OnUpdateCommand(ID_KEYWORDS_CLOSE_VIEW, [](CmdUI& ui) { ui.Enable(true); });

    // Both registrations hand out this, so the destructor has to withdraw both, or the application
    // would keep a pointer to a destroyed view.
    theApp.m_keywordViews.push_back(this);
    theApp.AddIdleClient(this);
}

CKeywordsView::~CKeywordsView()
{
    theApp.RemoveIdleClient(this);
    theApp.m_keywordViews.remove(this);
}

void CKeywordsView::DoDataExchange(DataExchange&)
{
    m_pRename = GetDlgItemAs<QPushButton>(IDC_RENAME);
    m_pRecordLabel = GetDlgItemAs<QLabel>(IDC_RECORD_LABEL);
    m_pMasterLabel = GetDlgItemAs<QLabel>(IDC_MASTER_LABEL);
    m_pDetach = GetDlgItemAs<QPushButton>(IDC_DETACH);
    m_pAttach = GetDlgItemAs<QPushButton>(IDC_ATTACH);
    m_pDelete = GetDlgItemAs<QPushButton>(IDC_DELETE);
    m_pNew = GetDlgItemAs<QPushButton>(IDC_NEW);
    m_pThumbFrame = GetDlgItemAs<QFrame>(IDC_THUMB_FRAME);
    m_pRecordList = GetDlgItemAs<QListWidget>(IDC_RECORD_LIST);
    m_pMasterList = GetDlgItemAs<QListWidget>(IDC_MASTER_LIST);
    m_pEntry = GetDlgItemAs<QLineEdit>(IDC_ENTRY);
}

// Null when no document is attached or it is of another class, which is why callers test the
// result before use.
CKesDoc* CKeywordsView::GetDocument() const
{
    return dynamic_cast<CKesDoc*>(View::GetDocument());
}

CKeywFrame* CKeywordsView::GetKeywFrame() const
{
    return dynamic_cast<CKeywFrame*>(GetParentFrame());
}

// Counts from 0; the number shown to the user is one higher. It is looked up at each call, because
// the position of a record can change while its id stays.
int CKeywordsView::GetRecordPosition() const
{
    const CKesDoc* doc = GetDocument();
    return doc ? doc->m_mainSet.FindID(m_nRecordID) : -1;
}

QLineEdit* CKeywordsView::GetFocusedEdit() const
{
    // QWidget::focusWidget gives the child that last took the focus inside this view, not the
    // focus widget of the application. The edit commands therefore keep their target while a menu
    // is open.
    return m_pEntry && focusWidget() == m_pEntry ? m_pEntry : nullptr;
}

QListWidget* CKeywordsView::FocusedList() const
{
    QWidget* focused = focusWidget();
    // The static_cast is valid because the pointer has just been found equal to one of the two
    // list members. The test for null comes first so that an unbound list cannot match a missing
    // focus.
    if (focused && (focused == m_pMasterList || focused == m_pRecordList))
        return static_cast<QListWidget*>(focused);
    return nullptr;
}

void CKeywordsView::CloseFrame()
{
    // The close is queued and runs from the event loop after the current handler has returned.
    // Closing at once could destroy this view while its own code, or a loop over the document's
    // views, is still running.
    if (ChildFrame* frame = GetParentFrame())
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

void CKeywordsView::Dispatch(std::int32_t kind, std::int32_t first, std::int32_t last, bool fromThis)
{
    if (CKesDoc* doc = GetDocument()) {
        // The hint lives on the stack for the length of the call, so a receiver must copy what it
        // wants to keep. With fromThis the view is named as sender and OnUpdate skips its refill;
        // without it the sender is null and this window refreshes like the others.
        CRangeHint hint(kind, first, last);
        doc->NotifyViews(fromThis ? this : nullptr, 0, &hint);
    }
}

// ---- opening and loading ------------------------------------------------------------------------

void CKeywordsView::OnInitialUpdate()
{
    WaitCursor wait;
    try {
        FormView::OnInitialUpdate();
        CKesDoc* doc = GetDocument();
        if (!doc || !m_pThumbFrame) {
            CloseFrame();
            return;
        }
        if (CKeywFrame* frame = GetKeywFrame())
            frame->PreCreateWindow();
        // The id must be set before LoadRecordKeywords, which fills the record list from it and
        // passes it to the thumbnail window. That window must exist by then too, or it would be
        // left without document and target.
        m_nRecordID = doc->m_nWindowRecord;
        m_pThumbWnd = new CRecordThumbWnd(m_pThumbFrame);
        m_pThumbWnd->Create(m_pThumbFrame, true, false);
        CenterThumbFrame();
        FillAllKeywordsList(doc->m_mainSet, m_pMasterList);
        LoadRecordKeywords();
        ApplyColors();
        ResizeParentToFit();
        // Resize events that came before the thumbnail window existed were ignored by Layout, and
        // fitting the parent need not change the size, so the first layout is asked for directly.
        Layout(width(), height());
    } catch (const std::exception&) {
        CloseFrame();
    }
}

void CKeywordsView::CenterThumbFrame()
{
    if (!m_pThumbFrame)
        return;
    // A first placement with a fixed square: in a view of 600 x 400 it lands at 232, 132. Layout
    // later replaces it with one based on the thumbnail size.
    m_pThumbFrame->setGeometry((width() - 136) / 2, (height() - 136) / 2, 136, 136);
}

void CKeywordsView::LoadRecordKeywords()
{
    CKesDoc* doc = GetDocument();
    if (!doc) {
        CloseFrame();
        return;
    }
    try {
        // The buttons start disabled because the old selection says nothing about the new record.
        // A caller that keeps text in the entry or a selection in the master list has to follow
        // with UpdateButtons, as GoToRecord does.
        for (QPushButton* button : {m_pNew, m_pDelete, m_pRename, m_pAttach, m_pDetach})
            if (button)
                button->setEnabled(false);
        m_bSelecting = false;
        RefillRecordList();
        // QLineEdit cuts typed and pasted text at this length, so the handlers do not receive a
        // longer one from the entry.
        if (m_pEntry)
            m_pEntry->setMaxLength(255);
        if (m_pThumbWnd) {
            m_pThumbWnd->m_pDoc = doc;
            m_pThumbWnd->m_nRecordID = m_nRecordID;
            m_pThumbWnd->m_pTarget = this;
            m_pThumbWnd->update();
        }
    } catch (const std::exception&) {
        CloseFrame();
    }
}

void CKeywordsView::RefillRecordList()
{
    if (CKesDoc* doc = GetDocument(); doc && m_pRecordList)
        FillRecordKeywordList(doc->m_mainSet, m_pRecordList, m_nRecordID);
}

// ---- lists --------------------------------------------------------------------------------------

int CKeywordsView::FindExact(const QListWidget* list, const QString& text)
{
    // Empty text matches nothing, so an empty entry counts as naming no keyword. Case is ignored:
    // with "Rome" in the list, "rome" finds it and no second spelling is made beside it.
    if (!list || text.isEmpty())
        return -1;
    for (int i = 0; i < list->count(); ++i)
        if (list->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            return i;
    return -1;
}

int CKeywordsView::InsertKeyword(QListWidget* list, const QString& text)
{
    // The text goes before the first item it sorts ahead of, hence after equal ones: "Paris" into
    // "Berlin", "Rome" gets row 1, and an empty list gives row 0. The list must not be null. The
    // new item has no keyword id yet; for the master list the caller must store it.
    int row = 0;
    while (row < list->count() && !KeywordLess(text, list->item(row)->text()))
        ++row;
    list->insertItem(row, text);
    return row;
}

void CKeywordsView::SetMasterCaret(int row)
{
    // QListWidget::item returns null for a row outside the list, so a bad row leaves the caret
    // alone.
    QListWidgetItem* item = m_pMasterList->item(row);
    if (!item)
        return;
    // While the flag is set OnMasterSelChange ignores selection signals, which would otherwise
    // write an item's text over what the user is typing. NoUpdate moves the current item without
    // selecting it.
    m_bSelecting = true;
    m_pMasterList->setCurrentItem(item, QItemSelectionModel::NoUpdate);
    m_pMasterList->scrollToItem(item);
    m_bSelecting = false;
}

void CKeywordsView::CaretMove(const QString& text)
{
    // With no match the caret stays where it was: typing "Rom" on the way to "Rome" moves nothing
    // unless "Rom" is a keyword itself.
    const int row = FindExact(m_pMasterList, text);
    if (row >= 0)
        SetMasterCaret(row);
}

void CKeywordsView::UpdateButtons()
{
    if (!m_pMasterList || !m_pRecordList || !m_pEntry)
        return;
    // Example: with just "Rome" chosen and "Roma" typed, an unknown keyword, New, Rename and
    // Attach are on and Delete is off. Typing "rome" finds the existing item, so New and Rename go
    // off and Delete comes on.
    const QString t = m_pEntry->text();
    const int m = int(m_pMasterList->selectedItems().size());
    const int r = int(m_pRecordList->selectedItems().size());
    const int e = FindExact(m_pMasterList, t);
    if (m_pNew)
        m_pNew->setEnabled(!t.isEmpty() && e == -1);
    // Mirrors the choice OnDelete makes: an empty entry means the chosen keywords, a matching text
    // means the named one, and a text that matches nothing means no deletion even if keywords are
    // chosen.
    if (m_pDelete)
        m_pDelete->setEnabled((t.isEmpty() && m > 0) || e != -1);
    if (m_pRename)
        m_pRename->setEnabled(m == 1 && !t.isEmpty() && e == -1);
    if (m_pAttach)
        m_pAttach->setEnabled(m > 0);
    if (m_pDetach)
        m_pDetach->setEnabled(r > 0);
}

// Emptying the entry also drops the master selection, so a keyword chosen earlier does not stay a
// target for Delete or Attach. The selection signal this causes finds nothing chosen and leaves
// the entry alone.
void CKeywordsView::OnEntryChange()
{
    const QString t = m_pEntry->text();
    if (!t.isEmpty())
        CaretMove(t);
    else if (!m_pMasterList->selectedItems().isEmpty())
        m_pMasterList->clearSelection();
    UpdateButtons();
}

void CKeywordsView::OnMasterSelChange()
{
    if (m_bSelecting)
        return;
    // Choosing one keyword copies its text to the entry, whose change signal moves the caret to
    // the same item without touching the selection, so the two handlers do not chase each other.
    // With several chosen the entry keeps its text.
    const QList<QListWidgetItem*> selected = m_pMasterList->selectedItems();
    if (selected.size() == 1)
        m_pEntry->setText(selected.front()->text());
    UpdateButtons();
}

// ---- the buttons --------------------------------------------------------------------------------

void CKeywordsView::OnNew()
{
    CKesDoc* doc = GetDocument();
    const QString t = m_pEntry->text();
    if (!doc || t.isEmpty())
        return;
    // A keyword that exists is only brought into view; nothing is created and no hint is sent.
    if (const int row = FindExact(m_pMasterList, t); row >= 0) {
        SetMasterCaret(row);
        UpdateButtons();
        return;
    }
    std::int32_t kid = 0;
    if (GetOrCreateKeyword(doc->m_mainSet, t, &kid) && kid > 0) {
        const int row = InsertKeyword(m_pMasterList, t);
        // Without the id in the item data OnAttach would refuse the keyword with a beep and
        // OnRename would work with id 0.
        m_pMasterList->item(row)->setData(Qt::UserRole, kid);
        SetMasterCaret(row);
        // The text stays but is selected, so typing the next keyword replaces it.
        m_pEntry->selectAll();
    } else {
        Beep();
        MessageBoxId(IDS_KEYWORD_NOT_MADE, MB_OK | MB_ICONEXCLAMATION);
    }
    Dispatch(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
    UpdateButtons();
}

void CKeywordsView::OnAttach()
{
    CKesDoc* doc = GetDocument();
    const std::vector<int> rows = SelectedRows(m_pMasterList);
    if (!doc || rows.empty())
        return;
    {
        m_pRecordList->setUpdatesEnabled(false);
        WaitCursor wait;
        // The old selection goes first, so that afterwards the chosen items are the ones just
        // attached and one click on Detach can take them back.
        m_pRecordList->clearSelection();
        int done = 0;
        for (int row : rows) {
            Guarded([&] {
                const QListWidgetItem* item = m_pMasterList->item(row);
                const QVariant data = item->data(Qt::UserRole);
                // An item without data gives -1 and is refused with a beep; the loop still goes on
                // with the rest.
                const std::int32_t kid = data.isValid() ? data.toInt() : -1;
                if (kid != -1 && AddKeywordToRecord(doc->m_mainSet, m_nRecordID, kid)) {
                    const int added = InsertKeyword(m_pRecordList, item->text());
                    m_pRecordList->item(added)->setSelected(true);
                } else {
                    Beep();
                }
            });
            // Messages are handled after every eighth keyword, for 20 rows after the 8th and the
            // 16th. A true result ends the loop; keywords attached so far stay, and the repaint
            // and the hint below still happen.
            if (++done % 8 == 0 && theApp.PumpMessages())
                break;
        }
    }
    m_pRecordList->setUpdatesEnabled(true);
    m_pRecordList->repaint();
    Dispatch(HINT_RECORD_KEYWORDS_CHANGED, m_nRecordID, m_nRecordID);
    UpdateButtons();
}

void CKeywordsView::OnDetach()
{
    CKesDoc* doc = GetDocument();
    const std::vector<int> rows = SelectedRows(m_pRecordList);
    if (!doc || rows.empty())
        return;
    const QString caption = LoadResourceString(IDS_CONFIRM_DETACH_KEYWORD_CAPTION);
    CConfirmAllDlg confirm(this);
    m_pRecordList->setUpdatesEnabled(false);
    // Going from the last row back keeps the remaining row numbers right, provided SelectedRows
    // gives them in rising order. For rows 1 and 4, taking 1 first would move the other item to
    // row 3.
    for (auto it = rows.rbegin(); it != rows.rend(); ++it) {
        const QString text = m_pRecordList->item(*it)->text();
        const bool yes = !theApp.m_bConfirmDetachKeyword ||
                         confirm.AskId(IDS_CONFIRM_DETACH_KEYWORD, caption, text) == IDYES;
        // The item leaves the list only after the record set has dropped the keyword, so a refused
        // or failed removal stays visible.
        if (!yes || !RemoveKeywordFromRecord(doc->m_mainSet, text, m_nRecordID))
            continue;
        // takeItem hands the item over to the caller, so it has to be deleted here.
        delete m_pRecordList->takeItem(*it);
        if (theApp.m_bConfirmDetachKeyword) {
            // The list stays current while the next question is up.
            m_pRecordList->setUpdatesEnabled(true);
            m_pRecordList->repaint();
        }
    }
    m_pRecordList->setUpdatesEnabled(true);
    m_pRecordList->repaint();
    Dispatch(HINT_RECORD_KEYWORDS_CHANGED, m_nRecordID, m_nRecordID);
    UpdateButtons();
}

void CKeywordsView::OnDelete()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    // What the user points at: the keyword the entry names, else (with an empty entry) the
    // chosen ones. Chosen keywords are deleted with a named one only when it is one of them
    // (choosing several leaves the first one's text in the entry); a keyword that is merely
    // still chosen while the entry names another is never deleted.
    const QString t = m_pEntry->text();
    std::vector<int> rows = SelectedRows(m_pMasterList);
    // Example: with rows 2 and 5 chosen, an entry naming row 5 deletes both, one naming row 7
    // deletes row 7 alone, and one naming no keyword deletes nothing.
    if (const int named = FindExact(m_pMasterList, t); named >= 0) {
        if (std::find(rows.begin(), rows.end(), named) == rows.end())
            rows = {named};
    } else if (!t.isEmpty()) {
        rows.clear();
    }
    if (rows.empty())
        return;
    // Sorting through reverse iterators gives falling order: 2, 9, 5 becomes 9, 5, 2.
    std::sort(rows.rbegin(), rows.rend());  // deleting one leaves the places of the others
    const long n = long(rows.size());
    const QString caption = LoadResourceString(IDS_CONFIRM_DELETE_KEYWORD_CAPTION);
    const QString progress = QLatin1String(KES_DELETING_KEYWORDS);
    CConfirmAllDlg confirm(this);
    ShowProgress(0, n, true, progress);
    for (long k = 0; k < n; ++k) {
        ShowProgress(k, n, true, progress);
        // Messages are handled before each keyword, so a stop takes effect before the next
        // question or deletion. Keywords deleted up to then stay deleted, and the refresh below
        // runs all the same.
        if (theApp.PumpMessages())
            break;
        WaitCursor wait;
        Guarded([&] {
            const int row = rows[size_t(k)];
            QListWidgetItem* item = m_pMasterList->item(row);
            // The row numbers were taken before messages were pumped, so the row may no longer
            // exist.
            if (!item)
                return;
            const QString text = item->text();
            const bool yes = !theApp.m_bConfirmDeleteKeyword || confirm.AskId(IDS_CONFIRM_DELETE_KEYWORD, caption, text) == IDYES;
            if (yes && DeleteKeyword(doc->m_mainSet, text)) {
                delete m_pMasterList->takeItem(row);
                m_pMasterList->repaint();
            }
        });
    }
    ShowProgress(-1, doc->m_mainSet.GetCount(), false);
    UpdateButtons();
    // OnUpdate does not refill for hints this view sends itself, so the record list, which may
    // have shown a deleted keyword, is filled again here.
    RefillRecordList();
    Dispatch(HINT_RECORD_KEYWORDS_CHANGED, m_nRecordID, m_nRecordID);
    Dispatch(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
}

void CKeywordsView::OnRename()
{
    CKesDoc* doc = GetDocument();
    const QString t = m_pEntry->text();
    const std::vector<int> rows = SelectedRows(m_pMasterList);
    // The same length rule as a new keyword: a longer text is refused, never cut.
    if (!doc || t.isEmpty() || rows.size() != 1 || FindExact(m_pMasterList, t) >= 0 || KeywordText(t) != t) {
        Beep();
        return;
    }
    QListWidgetItem* selected = m_pMasterList->item(rows.front());
    // The id is read before the item is deleted below, because the replacement item has to carry
    // the same one.
    const std::int32_t kid = selected->data(Qt::UserRole).toInt();
    if (RenameKeyword(doc->m_mainSet, kid, t)) {
        m_pMasterList->setUpdatesEnabled(false);
        m_bSelecting = true;  // the list changes under the user's selection
        // A new text may belong elsewhere in keyword order, so the item is taken out and inserted
        // again rather than edited in place: "Athens" renamed to "Zurich" moves from the top to
        // the bottom.
        delete m_pMasterList->takeItem(rows.front());
        InsertKeyword(m_pMasterList, t);
        const int row = FindExact(m_pMasterList, t);
        if (row < 0) {
            m_bSelecting = false;
            m_pMasterList->setUpdatesEnabled(true);
            Beep();
            return;
        }
        QListWidgetItem* item = m_pMasterList->item(row);
        item->setData(Qt::UserRole, kid);
        m_pMasterList->setCurrentItem(item, QItemSelectionModel::NoUpdate);
        m_pMasterList->scrollToItem(item);
        item->setSelected(true);
        m_bSelecting = false;
        m_pMasterList->setUpdatesEnabled(true);
        m_pEntry->selectAll();
        // The selection changes above were ignored because of m_bSelecting, so the button states
        // have to be worked out by hand.
        UpdateButtons();
    } else {
        Beep();
    }
    Dispatch(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
    // Any record's keywords may read differently now; this window is told too.
    Dispatch(HINT_RECORD_KEYWORDS_CHANGED, 0, 0, false);
}

// ---- clipboard ----------------------------------------------------------------------------------

void CKeywordsView::OnCopyKeywords()
{
    const QListWidget* list = FocusedList();
    if (!list)
        return;
    QStringList texts;
    // The copied order is the one SelectedRows returns, and the focused list is the source, so the
    // same command serves both lists.
    for (int row : SelectedRows(list))
        texts << list->item(row)->text();
    CopyKeywordsToClipboard(texts);
}

void CKeywordsView::OnPaste()
{
    if (m_pRecordList && FocusedList() == m_pRecordList) {
        // The document does the pasting and the list is not refilled here; it changes when a
        // keyword hint reaches OnUpdate.
        if (CKesDoc* doc = GetDocument(); doc && m_nRecordID > 0) {
            WaitCursor wait;
            doc->PasteKeywords(m_nRecordID);
        }
    } else if (m_pMasterList && FocusedList() == m_pMasterList) {
        PasteIntoMasterList();
    }
    if (QLineEdit* edit = GetFocusedEdit())
        edit->paste();
}

void CKeywordsView::PasteIntoMasterList()
{
    CKesDoc* doc = GetDocument();
    if (!doc || !m_pMasterList || !m_pEntry)
        return;
    {
        WaitCursor wait;
        QStringList lines;
        if (ReadClipboardKeywords(&lines)) {
            for (const QString& line : lines) {
                // Skips keywords that exist and also repeats within the clipboard: after "Rome"
                // has been inserted, a later line "rome" finds it.
                if (FindExact(m_pMasterList, line) >= 0)
                    continue;
                std::int32_t kid = 0;
                // A line that gives no keyword is passed over in silence, unlike in OnNew, so one
                // bad line does not hold up the rest.
                if (!GetOrCreateKeyword(doc->m_mainSet, line, &kid) || kid < 1)
                    continue;
                const int row = InsertKeyword(m_pMasterList, line);
                m_pMasterList->item(row)->setData(Qt::UserRole, kid);
                // The caret ends on the last keyword added.
                SetMasterCaret(row);
                m_pEntry->selectAll();
            }
        }
    }
    Dispatch(HINT_KEYWORD_LIST_CHANGED, HINT_ALL, HINT_ALL);
}

// ---- records ------------------------------------------------------------------------------------

void CKeywordsView::MoveTo(std::int32_t id)
{
    // Ids start above 0, so a lookup that yields no record ends here instead of closing the
    // window.
    if (id <= 0)
        return;
    GoToRecord(id);
    update();
}

void CKeywordsView::GoToRecord(std::int32_t id)
{
    try {
        CKesDoc* doc = GetDocument();
        CKeywFrame* frame = GetKeywFrame();
        if (!doc || !frame)
            return;
        // Keeps one keywords window per record within the document: if another view shows the id,
        // it is activated and this one closes.
        for (View* view : doc->Views()) {
            auto* other = dynamic_cast<CKeywordsView*>(view);
            if (!other || other == this || other->m_nRecordID != id)
                continue;
            if (ChildFrame* otherFrame = other->GetParentFrame()) {
                otherFrame->ActivateFrame();
                otherFrame->SetActiveView(other);
            }
            CloseFrame();
            return;
        }
        if (!doc->m_mainSet.MoveToID(id)) {
            CloseFrame();
            return;
        }
        // Set only after MoveToID has succeeded, and before the title, the lists and the position
        // are derived from it.
        m_nRecordID = id;
        if (m_pThumbWnd)
            m_pThumbWnd->m_nRecordID = id;
        frame->OnUpdateFrameTitle();
        LoadRecordKeywords();
        UpdateButtons();
        // The document's current position follows the window; for a record outside the visible
        // list that position is -1.
        doc->m_selection.SetCurrent(GetRecordPosition());
    } catch (const std::exception&) {
    }
}

void CKeywordsView::OnGoToRecord()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    // The user counts from 1 and the record set from 0. A record outside the visible list has
    // position -1 and so starts the question at 0.
    const int initial = GetRecordPosition() + 1;
    int n = 0;
    bool ok = false;
    if (s_askRecordNumber) {
        n = s_askRecordNumber(doc, initial);
        ok = n != 0;
    } else {
        CGotoRecordDlg dlg(this);
        dlg.m_nRecord = initial;
        ok = dlg.DoModal() == IDOK;
        n = dlg.m_nRecord;
    }
    if (!ok)
        return;
    // With 120 records, 120 is accepted and reads index 119, while 0 and 121 bring the message and
    // leave the record as it is.
    if (n < 1 || n > doc->m_mainSet.GetCount()) {
        MessageBoxId(IDS_GOTO_OUT_OF_RANGE, MB_OK | MB_ICONEXCLAMATION, n);
        return;
    }
    GoToRecord(doc->m_mainSet.GetIDAt(n - 1));
    update();
}

void CKeywordsView::OnCloseView()
{
    CKesDoc* doc = GetDocument();
    // When this is the document's last view, the thumbnails are opened before the close is queued,
    // so the document is not left without a window.
    if (doc && doc->Views().size() <= 1) {
        if (s_openThumbnails)
            s_openThumbnails(doc);
        else
            doc->OnViewThumbnails();
    }
    CloseFrame();
}

// ---- hints and activation -----------------------------------------------------------------------

void CKeywordsView::OnUpdate(View* pSender, LPARAM, Object* pHint)
{
    CKesDoc* doc = GetDocument();
    const auto* hint = dynamic_cast<const CRangeHint*>(pHint);
    if (!doc || !hint)
        return;
    switch (hint->kind) {
    case HINT_DROP_BITMAPS:
        if (ChildFrame* frame = GetParentFrame()) {
            frame->setMinimumSize(CKeywFrame::MinTrackSize(theApp.m_nThumbSize));
            // One pixel more and back lays the form out again for the new thumbnail size.
            const QSize size = frame->size();
            frame->resize(size + QSize(1, 1));
            frame->resize(size);
        }
        return;
    case HINT_DATABASE_CHANGED:
        // The record may be gone from the changed database, in which case the window closes;
        // otherwise its keywords are read again below.
        if (!doc->m_mainSet.MoveToID(m_nRecordID)) {
            CloseFrame();
            return;
        }
        break;
    case HINT_RECORD_DELETED:
        if (hint->first == m_nRecordID)
            CloseFrame();
        return;
    case HINT_RECORD_THUMB_CHANGED:
        if (hint->first == m_nRecordID && m_pThumbWnd)
            m_pThumbWnd->update();
        return;
    case HINT_SHOW_RECORD:
        // For this kind the record id travels in last. The comparison avoids reloading a record
        // that is already on show.
        if (hint->last != m_nRecordID) {
            GoToRecord(hint->last);
            update();
        }
        return;
    case HINT_RECORD_KEYWORDS_CHANGED:
    case HINT_KEYWORD_LIST_CHANGED:
        break;
    default:
        return;
    }
    // The record range in the hint is not examined: a keyword hint about another record also
    // refills the list. Hints from this view are passed over because its handlers have brought the
    // list up to date themselves.
    if (pSender != this)
        RefillRecordList();
}

void CKeywordsView::OnActivateView(bool activate, View*, View*)
{
    CKesDoc* doc = GetDocument();
    // Activation during a long operation leaves the selection and the progress display as they
    // are.
    if (!doc || theApp.IsBusy())
        return;
    if (activate) {
        const int p = GetRecordPosition();
        doc->m_selection.SetCurrent(p);
        // Shows the position counted from 1; a record outside the visible list shows as 0.
        ShowProgress(p + 1, doc->m_mainSet.GetCount(), false);
    } else {
        ShowProgress(-1, -1, false);
    }
}

void CKeywordsView::mouseDoubleClickEvent(QMouseEvent* event)
{
    CKesDoc* doc = GetDocument();
    if (doc && m_pThumbFrame && m_nRecordID >= 0 && m_pThumbFrame->geometry().contains(event->position().toPoint())) {
        // The double click makes the record current before opening it by its position in the
        // visible list, not by its id.
        const int p = GetRecordPosition();
        doc->m_selection.SetCurrent(p);
        doc->OpenRecord(p);
    }
    FormView::mouseDoubleClickEvent(event);
}

// ---- layout -------------------------------------------------------------------------------------

void CKeywordsView::resizeEvent(QResizeEvent* event)
{
    FormView::resizeEvent(event);
    Layout(event->size().width(), event->size().height());
}

void CKeywordsView::Layout(int cx, int cy)
{
    if ((cx <= 0 && cy <= 0) || !m_pThumbFrame || !m_pThumbWnd)
        return;
    // The geometry comes from the view's real size; cx and cy serve for the early exit and the
    // choice of font. Example: at 600 x 400 with thumbnails of 128, a is 144, the frame spans 228
    // to 372 across and 144 to 288 down, 16 pixels below the middle.
    const int W = width(), H = height();
    const int a = theApp.m_nThumbSize + theApp.m_nThumbSize / 8;
    const int L = (W - a) / 2, R = W - L;
    const int top = (H - a) / 2 + 16, bottom = H - (H - a) / 2 + 16;
    // QRect counts both corner points as inside, hence the 1 taken from the right and bottom
    // edges.
    m_pThumbFrame->setGeometry(QRect(QPoint(L, top), QPoint(R - 1, bottom - 1)));
    m_pThumbWnd->CenterInParent();
    if (!m_pNew)
        return;
    // The size of the New button sets the other buttons, the entry height and the list tops. With
    // h 24 the upper buttons sit at 4, 32 and 60, the lists start at 56, and Attach and Detach
    // stand at H - 56 and H - 28.
    const int w = m_pNew->width(), h = m_pNew->height();
    const int x = (W - w) / 2;
    const auto place = [](QWidget* control, int left, int y, int width, int height) {
        if (control)
            control->setGeometry(left, y, width, height);
    };
    place(m_pNew, x, 4, w, h);
    place(m_pDelete, x, h + 8, w, h);
    place(m_pRename, x, 2 * h + 12, w, h);
    place(m_pDetach, x, H - h - 4, w, h);
    place(m_pAttach, x, H - 2 * h - 8, w, h);
    place(m_pMasterList, 4, 2 * h + 8, L - 8, H - 2 * h - 12);
    place(m_pRecordList, R + 4, 2 * h + 8, W - R - 8, H - 2 * h - 12);
    place(m_pEntry, 4, 4, L - 8, h);
    // Clearing the lowest bit rounds down to an even pixel, 33 to 32; the label height is worked
    // out from the rounded value, so it still ends where the list begins.
    const int labelTop = (h + 8) & ~1;
    place(m_pMasterLabel, 4, labelTop, (L - 4) - 4, 2 * h + 8 - labelTop);
    const int recordLeft = (R + 4) & ~1;
    place(m_pRecordLabel, recordLeft, labelTop, (W - 4) - recordLeft, 2 * h + 8 - labelTop);
    update();

    const QFont* font = theApp.m_bScaleFont ? theApp.GetFontForSize(cx, cy) : &theApp.m_fontUI;
    // The key is compared besides the pointer because a font object can change while its address
    // stays. Without the test each resize would set the fonts again.
    if (font && (font != m_pFont || font->key() != m_strFontKey)) {
        m_pFont = font;
        m_strFontKey = font->key();
        for (QWidget* control : std::initializer_list<QWidget*>{m_pRecordLabel, m_pMasterLabel, m_pEntry, m_pRecordList, m_pMasterList})
            if (control)
                control->setFont(*font);
    }
}

void CKeywordsView::ApplyColors()
{
    if (!theApp.m_bDarkBackground)
        return;
    // The buttons keep their system colours.
    static const int buttons[] = {IDC_NEW, IDC_DELETE, IDC_RENAME, IDC_ATTACH, IDC_DETACH, 0};
    // The id array is passed without a length, so its closing 0 has to stay last when a button is
    // added.
    theApp.ApplyCtlColorsToChildren(this, buttons);
}
