// The Info Sheet's commands: moving to other records, saving and reverting, the text commands
// on the focused box, keywords, Go To Record, the thumbnail, dropped files and printing.

#include "RecView.h"

#include "GotoRecordDlg.h"
#include "GridView.h"
#include "KeywordsView.h"
#include "RecFrame.h"
#include "SheetEdits.h"
#include "RecordThumbWnd.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"
#include "database/KeywordOperations.h"
#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/CommandTarget.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QApplication>
#include <QClipboard>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QListWidget>
#include <QMimeData>
#include <QMouseEvent>
#include <QPainter>
#include <QScrollBar>
#include <QUrl>

#include <algorithm>

using namespace platform::framework;

namespace {

// Binds the form's commands to handlers that act on the shown record through the document and its
// main set. Handlers that move to another record, copy or paste it, or prepare it for printing
// call SaveRecord first and give up when it returns false, so the form keeps the user's values.
// Keyword changes do not wait for a save: they go to the database at once, the list is refilled
// from there, and a hint is sent. The text commands and Delete depend on which box has the focus.
// Printing hands the single shown record to m_printer.
bool EditReadOnly(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return line->isReadOnly();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return text->isReadOnly();
    // A null pointer or a widget of another kind counts as read-only, so callers that change text
    // leave it alone.
    return true;
}

bool EditHasSelection(const QWidget* w)
{
    if (const auto* line = qobject_cast<const QLineEdit*>(w))
        return line->hasSelectedText();
    if (const auto* text = qobject_cast<const QPlainTextEdit*>(w))
        return text->textCursor().hasSelection();
    return false;
}

}  // namespace

void CRecView::RegisterCommands()
{
    const auto notBusy = [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); };
    const auto always = [](CmdUI& ui) { ui.Enable(true); };
    // The count is 0 without a document or with a closed set, which disables all four record moves
    // in one test.
    const auto records = [this] {
        CKesDoc* doc = GetDocument();
        return doc && doc->m_mainSet.IsOpen() ? doc->m_mainSet.GetCount() : 0;
    };

    OnCommand(ID_RECORD_FIRST, [this] { OnRecordFirst(); });
    // A shown record outside the visible list has index -1. First and Last stay enabled then, as
    // ways back into the list, while Next and Previous need a position to start from and are
    // disabled.
    OnUpdateCommand(ID_RECORD_FIRST, [this, records](CmdUI& ui) { ui.Enable(records() > 0 && GetRecordIndex() != 0); });
    OnCommand(ID_RECORD_LAST, [this] { OnRecordLast(); });
    OnUpdateCommand(ID_RECORD_LAST, [this, records](CmdUI& ui) { ui.Enable(records() > 0 && GetRecordIndex() < records() - 1); });
    OnCommand(ID_RECORD_NEXT, [this] { OnRecordNext(); });
    OnUpdateCommand(ID_RECORD_NEXT, [this, records](CmdUI& ui) {
        const int p = GetRecordIndex();
        ui.Enable(records() > 0 && p >= 0 && p < records() - 1);
    });
    OnCommand(ID_RECORD_PREV, [this] { OnRecordPrev(); });
    OnUpdateCommand(ID_RECORD_PREV, [this, records](CmdUI& ui) { ui.Enable(records() > 0 && GetRecordIndex() > 0); });
    OnCommand(ID_SAVE_RECORD, [this] { OnSaveRecord(); });
    OnUpdateCommand(ID_SAVE_RECORD, [this](CmdUI& ui) { ui.Enable(CanUpdate() && !theApp.IsBusy()); });
    OnCommand(ID_REVERT_RECORD, [this] { OnRevert(); });
    OnUpdateCommand(ID_REVERT_RECORD, always);
    OnCommand(ID_COPY_RECORD, [this] { OnCopyRecord(); });
    OnUpdateCommand(ID_COPY_RECORD, [this](CmdUI& ui) { ui.Enable(CanUpdate()); });
    const auto pastable = [this](CmdUI& ui) {
        const CKesDoc* doc = GetDocument();
        ui.Enable(CanUpdate() && doc && doc->CanPasteRecord());
    };
    OnCommand(ID_PASTE_RECORD_NON_EMPTY, [this] { PasteRecordFields(CKesDoc::PASTE_NON_EMPTY); });
    OnUpdateCommand(ID_PASTE_RECORD_NON_EMPTY, pastable);
    OnCommand(ID_PASTE_RECORD_OVERWRITE, [this] { PasteRecordFields(CKesDoc::PASTE_OVERWRITE); });
    OnUpdateCommand(ID_PASTE_RECORD_OVERWRITE, pastable);
    OnCommand(ID_PASTE_RECORD_INTO_EMPTY, [this] { PasteRecordFields(CKesDoc::PASTE_INTO_EMPTY); });
    OnUpdateCommand(ID_PASTE_RECORD_INTO_EMPTY, pastable);
    OnCommand(ID_RECORD_GOTO, [this] { OnGoToRecord(); });
    OnUpdateCommand(ID_RECORD_GOTO, always);
    OnCommand(ID_SHEET_CLOSE_VIEW, [this] { OnCloseView(); });
    OnUpdateCommand(ID_SHEET_CLOSE_VIEW, always);
    OnCommand(ID_RECORD_DELETE, [this] { OnDelete(); });
    OnUpdateCommand(ID_RECORD_DELETE, always);

    OnCommand(ID_EDIT_CUT, [this] {
        // The slot is called by name because QLineEdit and QPlainTextEdit both have it but share
        // no base class that declares it. Copy, paste, select all and undo below work the same
        // way.
        if (QWidget* w = GetFocusedEdit(); w && !EditReadOnly(w))
            QMetaObject::invokeMethod(w, "cut");
    });
    OnUpdateCommand(ID_EDIT_CUT, [this](CmdUI& ui) {
        QWidget* w = GetFocusedEdit();
        ui.Enable(w && !EditReadOnly(w) && EditHasSelection(w));
    });
    OnCommand(ID_EDIT_COPY, [this] {
        if (QWidget* w = GetFocusedEdit())
            QMetaObject::invokeMethod(w, "copy");
    });
    OnUpdateCommand(ID_EDIT_COPY, [this](CmdUI& ui) {
        QWidget* w = GetFocusedEdit();
        ui.Enable(w && EditHasSelection(w));
    });
    OnCommand(ID_EDIT_CLEAR_TEXT, [this] {
        QWidget* w = GetFocusedEdit();
        if (!w || EditReadOnly(w))
            return;
        // Inserting an empty string replaces the selection with nothing. Without a selection the
        // text stays as it is, and the deletion can be undone like typed input.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->insert(QString());
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            text->insertPlainText(QString());
    });
    OnUpdateCommand(ID_EDIT_CLEAR_TEXT, [this](CmdUI& ui) {
        QWidget* w = GetFocusedEdit();
        ui.Enable(w && !EditReadOnly(w) && EditHasSelection(w));
    });
    OnCommand(ID_EDIT_PASTE, [this] {
        // With the focus in the keyword list, Paste adds keywords to the record instead of text to
        // a box. The return keeps this case apart even when no record is shown.
        if (m_pKeywordList->hasFocus()) {
            if (CKesDoc* doc = GetDocument(); doc && m_nRecordID > 0)
                doc->PasteKeywords(m_nRecordID);
            return;
        }
        if (QWidget* w = GetFocusedEdit(); w && !EditReadOnly(w))
            QMetaObject::invokeMethod(w, "paste");
    });
    OnUpdateCommand(ID_EDIT_PASTE, [this](CmdUI& ui) {
        const QMimeData* data = QApplication::clipboard()->mimeData();
        QWidget* w = GetFocusedEdit();
        // No focused box is allowed here because the keyword list, which also takes a paste, is
        // not an edit and gives null.
        ui.Enable(data && data->hasText() && (!w || !EditReadOnly(w)));
    });
    OnCommand(ID_EDIT_SELECT_ALL_TEXT, [this] {
        if (QWidget* w = GetFocusedEdit())
            QMetaObject::invokeMethod(w, "selectAll");
    });
    OnUpdateCommand(ID_EDIT_SELECT_ALL_TEXT, always);
    OnCommand(ID_EDIT_UNDO, [this] {
        if (QWidget* w = GetFocusedEdit(); w && !EditReadOnly(w))
            QMetaObject::invokeMethod(w, "undo");
    });
    OnUpdateCommand(ID_EDIT_UNDO, [this](CmdUI& ui) {
        QWidget* w = GetFocusedEdit();
        bool can = false;
        if (auto* line = qobject_cast<QLineEdit*>(w))
            can = line->isUndoAvailable();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w))
            can = text->document()->isUndoAvailable();
        // With no focused edit both casts give null and can stays false, so the command is
        // disabled.
        ui.Enable(w && !EditReadOnly(w) && can);
    });
    OnUpdateCommand(ID_FILE_PRINT, notBusy);
    OnUpdateCommand(ID_FILE_PRINT_PREVIEW, notBusy);
}

QWidget* CRecView::GetFocusedEdit() const
{
    QWidget* w = QApplication::focusWidget();
    // The application's focus can be in another window or view. Only descendants of this form
    // count, so the text commands cannot reach a box elsewhere.
    if (!w || !isAncestorOf(w))
        return nullptr;
    if (qobject_cast<QLineEdit*>(w) || qobject_cast<QPlainTextEdit*>(w))
        return w;
    return nullptr;
}

// ---- moving -------------------------------------------------------------------------------------

void CRecView::OnRecordFirst()
{
    // Saving comes before the move because GoToRecord replaces the record in the form. On failure
    // the form stays where it is with its edits.
    if (!SaveRecord())
        return;
    if (CKesDoc* doc = GetDocument())
        GoToRecord(doc->GetFirstId());
    Repaint();
}

void CRecView::OnRecordLast()
{
    if (!SaveRecord())
        return;
    if (CKesDoc* doc = GetDocument())
        GoToRecord(doc->GetLastId());
    Repaint();
}

void CRecView::OnCopyRecord()
{
    // Unsaved edits must be stored first, as the copy is made from the main set and not from the
    // boxes. CopyRecordToClipboard takes no identifier, so MoveToID has to make the shown record
    // the current one.
    if (!SaveRecord())
        return;
    CKesDoc* doc = GetDocument();
    if (doc && m_nRecordID > 0 && doc->m_mainSet.MoveToID(m_nRecordID))
        doc->CopyRecordToClipboard();
}

void CRecView::PasteRecordFields(int mode)
{
    // Pending edits are stored before the paste, since the reload afterwards fills the form from
    // the stored record and would otherwise discard them.
    if (!SaveRecord())
        return;
    CKesDoc* doc = GetDocument();
    if (!doc || m_nRecordID <= 0 || !doc->m_mainSet.MoveToID(m_nRecordID))
        return;
    doc->PasteRecord(mode);
    LoadRecord(false);
    Repaint();
}

void CRecView::OnRecordNext()
{
    if (!SaveRecord())
        return;
    CKesDoc* doc = GetDocument();
    // At the end of the list, or without a document, no positive identifier comes back and the
    // form stays on its record. The edits have been saved by then all the same.
    if (const std::int32_t id = doc ? doc->GetNextId(m_nRecordID) : -1; id > 0) {
        GoToRecord(id);
        Repaint();
    }
}

void CRecView::OnRecordPrev()
{
    if (!SaveRecord())
        return;
    CKesDoc* doc = GetDocument();
    if (const std::int32_t id = doc ? doc->GetPrevId(m_nRecordID) : -1; id > 0) {
        GoToRecord(id);
        Repaint();
    }
}

void CRecView::OnSaveRecord()
{
    if (!SaveRecord())
        return;
    LoadRecord(false);
    Repaint();
}

void CRecView::OnRevert()
{
    // Asked also when only the long text was changed.
    const bool pending = FieldsNeedSave() || (m_pLongText && m_pLongText->IsModified());
    // The question appears only when something would be lost, and No is the default button, so a
    // stray Enter keeps the edits.
    if (pending && MessageBox(this, LoadResourceString(IDS_CONFIRM_REVERT), LoadResourceString(IDS_REVERT_CAPTION),
                              MB_YESNO | MB_ICONQUESTION | MB_DEFBUTTON2) != IDYES) {
        // The revert was declined and the edits stay. An earlier choice to write every differing
        // field is dropped, so the next save does not act on it.
        m_bOverwriteAll = false;
        return;
    }
    LoadRecord(false);
    Repaint();
}

void CRecView::OnGoToRecord()
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    // The user sees numbers from 1 while the list counts from 0: index 4 is offered as 5. Without
    // a position the index is -1 and the offer is 0.
    const int initial = GetRecordIndex() + 1;
    int n = 0;
    if (s_askRecordNumber) {
        n = s_askRecordNumber(this, initial);
        if (n == 0)
            return;
    } else {
        CGotoRecordDlg dlg(this);
        dlg.m_nRecord = initial;
        if (dlg.DoModal() != IDOK)
            return;
        n = dlg.m_nRecord;
    }
    // The range is checked before anything is saved, so a wrong number has no effect on the
    // record. In an empty set the count is 0 and every number is refused.
    if (n < 1 || n > doc->m_mainSet.GetCount()) {
        MessageBoxId(IDS_GOTO_OUT_OF_RANGE, MB_OK | MB_ICONEXCLAMATION, n);
        return;
    }
    // Like the other moves, the shown record is saved first.
    if (!SaveRecord())
        return;
    GoToRecord(doc->m_mainSet.GetIDAt(n - 1));
    Repaint();
}

void CRecView::OnCloseView()
{
    CKesDoc* doc = GetDocument();
    // When this is the document's last view, the thumbnails are opened first, so the document
    // still has a view once this frame has closed.
    if (doc && doc->ViewCount() <= 1)
        doc->OnViewThumbnails();
    // The close is queued so that it runs from the event loop after this handler has returned, not
    // while the view's own code is still on the stack.
    if (ChildFrame* frame = GetParentFrame())
        QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
}

// ---- delete, keywords and field keys --------------------------------------------------------------

void CRecView::OnDelete()
{
    // A focused text box takes the command entirely, even when it is read-only, so Delete pressed
    // in a box never detaches a keyword.
    if (QWidget* w = GetFocusedEdit()) {
        if (EditReadOnly(w))
            return;
        // The Delete key's work inside the text: the selection, else the character after the caret.
        if (auto* line = qobject_cast<QLineEdit*>(w))
            line->del();
        else if (auto* text = qobject_cast<QPlainTextEdit*>(w)) {
            QTextCursor cursor = text->textCursor();
            cursor.deleteChar();
            // textCursor() returns a copy. Setting it back puts the visible caret where the
            // deletion left it.
            text->setTextCursor(cursor);
        }
        return;
    }
    CKesDoc* doc = GetDocument();
    QListWidgetItem* item = m_pKeywordList->currentItem();
    // The current item of a list can be unselected, so both are tested: a keyword is detached only
    // when the user can see it marked in the focused list.
    if (!doc || !m_pKeywordList->hasFocus() || !item || !item->isSelected())
        return;
    WaitCursor wait;
    // Text and row are copied now because the list is refilled below, after which the item pointer
    // must not be used.
    const QString keyword = item->text();
    const int index = m_pKeywordList->currentRow();
    const QString caption = LoadResourceString(IDS_CONFIRM_DETACH_KEYWORD_CAPTION);
    if (theApp.m_bConfirmDetachKeyword &&
        MessageBox(theApp.m_pMainWnd, FormatString(IDS_CONFIRM_DETACH_KEYWORD, keyword), caption, MB_YESNO | MB_ICONQUESTION) != IDYES)
        return;
    if (!RemoveKeywordFromRecord(doc->m_mainSet, keyword, m_nRecordID)) {
        MessageBox(this, FormatString(IDS_KEYWORD_NOT_DETACHED, keyword), caption, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    FillRecordKeywordList(doc->m_mainSet, m_pKeywordList, m_nRecordID);
    SendHint(HINT_RECORD_KEYWORDS_CHANGED);
    // The flag marks the selection as made by the program, so it can be told from a click by the
    // user.
    m_bSelecting = true;
    // The same row is selected again, which is now the following keyword. If the last of four was
    // removed, row 3 becomes min(3, 2) = 2, the new last one.
    if (m_pKeywordList->count() > 0)
        m_pKeywordList->setCurrentRow(std::min(index, m_pKeywordList->count() - 1));
    m_bSelecting = false;
}

void CRecView::AttachTypedKeyword(const QString& text)
{
    CKesDoc* doc = GetDocument();
    if (!doc || text.isEmpty() || m_nRecordID < 1)
        return;
    // Only an exact match ends here. A text that differs just in case goes on to the document, and
    // the search after the refill ignores case to find the keyword as it is stored.
    for (int i = 0; i < m_pKeywordList->count(); ++i)
        if (m_pKeywordList->item(i)->text() == text)
            return;
    if (!doc->AddKeywordToRecord(m_nRecordID, text, theApp.m_bConfirmCreateKeyword))
        return;
    FillRecordKeywordList(doc->m_mainSet, m_pKeywordList, m_nRecordID);
    // Without the question the document stays silent about a keyword it could not make (one
    // longer than the keyword column): the record must really have it now.
    int attached = -1;
    for (int i = 0; i < m_pKeywordList->count() && attached < 0; ++i)
        if (m_pKeywordList->item(i)->text().compare(text, Qt::CaseInsensitive) == 0)
            attached = i;
    if (attached < 0) {
        MessageBox(this, FormatString(IDS_KEYWORD_NOT_LINKED, text), LoadResourceString(IDS_KEYWORD_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The hint goes out only once the refilled list has shown that the keyword is attached, so
    // other views are not told of a change that did not happen.
    SendHint(HINT_RECORD_KEYWORDS_CHANGED);
    m_bSelecting = true;
    m_pKeywordList->setCurrentRow(attached);
    m_bSelecting = false;
    // The typed text is left selected, so the next keyword typed replaces it.
    m_pKeywordEntry->setSelection(0, int(m_pKeywordEntry->text().size()));
    m_pKeywordEntry->setFocus();
}

// Moves the focus by one row or one page from the focused value box. The row a and the scroll
// position p are changed by the same amount, but p is used only if a leaves the visible rows;
// otherwise just the focus moves. With 10 visible rows at position 0, Down in row 9 gives a = 10
// and p = 1: the rows scroll by one and a is clamped back to 9, which now shows the next field.
void CRecView::NavigateFields(int key)
{
    int a = -1;
    for (int i = 0; i < m_nVisibleRows && i < int(m_edits.size()); ++i)
        if (m_edits[size_t(i)]->hasFocus())
            a = i;
    if (a < 0)
        return;
    // A page is one row less than is visible, so one row stays in sight as an overlap: 10 rows
    // move by 9. The minimum of 1 keeps the page keys working with a single row.
    const int b = std::max(m_nVisibleRows - 1, 1);
    int p = m_nScrollPos;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
    case Qt::Key_Down: ++a; ++p; break;
    case Qt::Key_Up: --a; --p; break;
    case Qt::Key_PageUp: a -= b; p -= b; break;
    case Qt::Key_PageDown: a += b; p += b; break;
    default: return;
    }
    if (a < 0 || a >= m_nVisibleRows) {
        p = std::clamp(p, 0, m_nScrollMax);
        // The position is already at its limit, so there is nothing further to show and the focus
        // stays where it was.
        if (p == m_nScrollPos)
            return;
        if (!ShowRows(p))
            return;
        // The visible row count is read again after ShowRows, and the row is brought into that
        // range before it is used as an index.
        a = std::clamp(a, 0, m_nVisibleRows - 1);
    }
    CSheetFieldEdit* edit = m_edits[size_t(a)];
    edit->setFocus();
    edit->selectAll();
}

// ---- thumbnail and dropped files ----------------------------------------------------------------

void CRecView::OnThumbnailDoubleClick()
{
    CKesDoc* doc = GetDocument();
    const int position = GetRecordIndex();
    if (!doc || position < 0)
        return;
    // The document's current position is set to this record before it is opened, so the selection
    // and the opened record agree.
    doc->m_selection.SetCurrent(position);
    doc->OpenRecord(position);
}

void CRecView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton && m_nRecordID > 0 && m_pThumbStatic &&
        m_pThumbStatic->geometry().contains(event->position().toPoint()))
        OnThumbnailDoubleClick();
    View::mouseDoubleClickEvent(event);
}

void CRecView::dragEnterEvent(QDragEnterEvent* event)
{
    // Any addresses are accepted while dragging; those that are not local files are filtered out
    // at the drop.
    if (event->mimeData()->hasUrls())
        event->acceptProposedAction();
}

QStringList CRecView::DroppedPaths(const QMimeData* data)
{
    QStringList paths;
    // Only files of this machine: other addresses are not files a record can hold.
    if (data)
        for (const QUrl& url : data->urls())
            if (url.isLocalFile())
                paths.append(url.toLocalFile());
    return paths;
}

void CRecView::dropEvent(QDropEvent* event)
{
    event->acceptProposedAction();
    OnDroppedFiles(DroppedPaths(event->mimeData()));
}

void CRecView::OnDroppedFiles(const QStringList& paths)
{
    if (!theApp.AcceptFileDrop(paths))
        return;
    // A record is updated from one file, so a drop of several is refused as a whole instead of
    // picking one of them.
    if (paths.size() > 1) {
        MessageBoxId(IDS_SEVERAL_FILES_DROPPED, MB_OK | MB_ICONINFORMATION);
        return;
    }
    if (CKesDoc* doc = GetDocument())
        doc->UpdateRecordFromFile(paths.front(), m_nRecordID);
}

// ---- printing -----------------------------------------------------------------------------------

bool CRecView::OnPreparePrinting(PrintInfo& info)
{
    // What is printed is what is stored: the form is saved first.
    if (!SaveRecord())
        return false;
    return View::OnPreparePrinting(info);
}

void CRecView::OnBeginPrinting(QPainter& painter, PrintInfo& info)
{
    View::OnBeginPrinting(painter, info);
    CollectEdits();
    m_printer.m_pDoc = GetDocument();
    // The printer object lives as long as the view and is reused, so records from an earlier print
    // are cleared. The document and the single identifier must be set before its OnBeginPrinting
    // runs.
    m_printer.m_printItems.clear();
    m_printer.m_printItems.push_back(m_nRecordID);
    m_printer.OnBeginPrinting(painter, info);
}

void CRecView::OnPrepareDC(QPainter& painter, PrintInfo* pInfo)
{
    View::OnPrepareDC(painter, pInfo);
    // The framework passes a pointer that can be null, while the printer takes a reference and
    // needs the page information.
    if (pInfo)
        m_printer.OnPrepareDC(painter, *pInfo);
}

void CRecView::OnPrint(QPainter& painter, PrintInfo& info)
{
    if (painter.isActive())
        m_printer.PrintPage(painter, info);
}

void CRecView::OnEndPrinting(QPainter& painter, PrintInfo& info)
{
    // Ending runs in the reverse order of beginning: the printer finishes first, then the base
    // class.
    m_printer.OnEndPrinting(painter, info);
    View::OnEndPrinting(painter, info);
}

void CRecView::OnFilePrintPreview()
{
    // m_bRemaximize carries the frame's state across the preview: it is handed over here and used
    // again in OnEndPrintPreview.
    theApp.RunPrintPreview(this, m_bRemaximize);
}

void CRecView::OnEndPrintPreview()
{
    CKesApp::RemaximizeAfterPreview(this, m_bRemaximize);
}
