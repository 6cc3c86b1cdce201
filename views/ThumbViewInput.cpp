// What the user does in a thumbnail view: choosing records with mouse and keys, opening them,
// dragging them, dropping files, the context menu and the record-list commands.

#include "GotoRecordDlg.h"
#include "ThumbView.h"

#include "app/KesApp.h"
#include "app/KesMessages.h"
#include "app/MainFrm.h"
#include "document/KesDoc.h"
#include "document/RecordDrag.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/Messages.h"
#include "platform/framework/ResourceManager.h"
#include "platform/framework/WaitCursor.h"

#include <QAction>
#include <QApplication>
#include <QContextMenuEvent>
#include <QDateTime>
#include <QDrag>
#include <QDragEnterEvent>
#include <QDropEvent>
#include <QElapsedTimer>
#include <QKeyEvent>
#include <QMenu>
#include <QMimeData>
#include <QMouseEvent>
#include <QPointer>
#include <QUrl>

#include <algorithm>

using platform::framework::CmdUI;
using platform::framework::LPARAM;
using platform::framework::View;
using platform::framework::WPARAM;

namespace {

constexpr int kFileInfoWidth = 24; // left pixels of the caption strip opening the file information

// A function-local static is constructed on first use, so the setter works whatever the order of
// static initialisation. While the function is empty, Ticks reads the real clock.
CThumbView::TickSource& TickSourceRef()
{
    static CThumbView::TickSource source;
    return source;
}

// While this is empty, RunPlatformDrag runs a QDrag itself.
CThumbView::DragRunner& DragRunnerRef()
{
    static CThumbView::DragRunner runner;
    return runner;
}

// While this is empty, OnGoToRecord shows its dialog.
CThumbView::RecordNumberAsker& AskerRef()
{
    static CThumbView::RecordNumberAsker asker;
    return asker;
}

}  // namespace

void CThumbView::SetTickSource(TickSource source)
{
    TickSourceRef() = std::move(source);
}

std::uint32_t CThumbView::Ticks()
{
    if (const TickSource& source = TickSourceRef())
        return source();
    // One clock serves every view and starts at the first call, so a tick has meaning only as a
    // difference from another tick.
    static QElapsedTimer clock;
    if (!clock.isValid())
        clock.start();
    // Never 0: a tick of 0 means no press.
    return std::uint32_t(clock.elapsed()) + 1;
}

void CThumbView::SetDragRunner(DragRunner runner)
{
    DragRunnerRef() = std::move(runner);
}

void CThumbView::SetRecordNumberAsker(RecordNumberAsker asker)
{
    AskerRef() = std::move(asker);
}

// ---- hit test and mouse -------------------------------------------------------------------------

int CThumbView::HitTest(int x, int y) const
{
    const int cw = CellWidth(), ch = CellHeight();
    // Points left of or above the grid must go before the divisions: integer division truncates
    // toward zero, so y = -5 would otherwise land in row 0. The size tests keep the divisors above
    // zero.
    if (x < m_nLeftMargin || y < 0 || cw < 1 || ch < 1)
        return -1;
    if (x >= m_nLeftMargin + m_nColumns * cw || y >= m_nRows * ch)
        return -1;
    // With 5 columns, top cell 10, margin 4 and cells 100 by 130, the point (254, 140) is in row
    // 1, column 2, which gives 5 + 2 + 10 = 17.
    return m_nColumns * (y / ch) + (x - m_nLeftMargin) / cw + m_nTopCell;
}

// Shift extends the selection, Ctrl toggles one record, and a plain press selects and arms a drag.
// The first two return before m_dwDragTick is set, so they do not start a drag.
void CThumbView::OnLButtonDown(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    CDocSelection& sel = doc->m_selection;
    const int p = HitTest(point.x(), point.y());
    const bool inside = p >= 0 && p < RecordCount();
    const bool shift = modifiers & Qt::ShiftModifier;
    const bool ctrl = modifiers & Qt::ControlModifier;
    if (inside && shift) {
        m_nDragPosition = -1;
        // Read before SetCurrent moves it, because the range runs from the old current record to
        // the clicked one. With record 3 current, a Shift click on 7 adds 3 to 7 and makes 7 the
        // start of the next range.
        const int c = sel.m_nCurrent;
        sel.SetCurrent(p);
        if (c >= 0)
            sel.AddRange(std::min(c, p), std::max(c, p));
        // Covers the case of no current record, where the range above is skipped and the clicked
        // record is still selected.
        sel.AddRange(p, p);
        return;
    }
    if (inside && ctrl) {
        m_nDragPosition = -1;
        sel.SetCurrent(p);
        sel.ToggleRange(p, p);
        return;
    }
    if (inside) {
        // A press on a record that is already selected keeps the whole selection, so that several
        // records can be dragged together. A press on an unselected one replaces the selection.
        if (m_bDragCaptured || !sel.IsSelected(p)) {
            sel.SetCurrent(p);
            sel.RemoveAll(true);
            sel.AddRange(p, p);
        } else {
            sel.SetCurrent(p);
        }
        // A non-zero tick is what tells OnMouseMove and OnLButtonUp that a record was pressed; the
        // start point serves the distance test.
        m_dwDragTick = Ticks();
        m_dragStart = point;
        return;
    }
    // A click on empty space clears the selection, but with Shift or Ctrl held a near miss does
    // not lose what was chosen.
    if (!shift && !ctrl)
        sel.RemoveAll(true);
}

// Runs a drag in stages: it waits until the press counts as a drag, then either hands over to the
// platform's drag when the pointer leaves the main window or scrolls the grid near its edges.
void CThumbView::OnMouseMove(const QPoint& point, Qt::MouseButtons buttons)
{
    CKesDoc* doc = GetDocument();
    if (!doc || !(buttons & Qt::LeftButton) || m_dwDragTick == 0)
        return;
    // Ticks are unsigned, so the differences below stay right when the counter wraps between the
    // two readings.
    const std::uint32_t now = Ticks();
    if (!m_bDragCaptured) {
        // Time alone would turn a slow click into a drag: the pointer must also have moved.
        if (now - m_dwDragTick <= std::uint32_t(KES_DRAG_DELAY_MS) ||
            (point - m_dragStart).manhattanLength() < QApplication::startDragDistance())
            return;
        BeginRecordDrag(doc);
        setCursor(Qt::DragMoveCursor);
        m_bDragCaptured = true;
        // Starting the scroll clock here keeps a drag that begins near an edge from scrolling at
        // once.
        m_dwScrollTick = now;
        return;
    }
    // Leaving the program's window: the records go on as files other programs can take.
    if (const QWidget* main = theApp.m_pMainWnd; main && main->isVisible() && !main->frameGeometry().contains(mapToGlobal(point))) {
        RunPlatformDrag();
        return;
    }
    // The grid scrolls by at most one row per 150 ms, and only on a mouse move, since no timer
    // drives it. Documents with a negative m_lPortfolioID do not scroll during a drag.
    if (now - m_dwScrollTick <= std::uint32_t(KES_DRAG_DELAY_MS) || !rect().contains(point) ||
        doc->m_mainSet.m_lPortfolioID < 0)
        return;
    if (point.y() >= height() - KES_DRAG_SCROLL_EDGE && m_nTopCell < m_nLastTopCell) {
        // A step of one whole row keeps the top cell a multiple of the column count.
        ScrollToCell(m_nTopCell + m_nColumns);
        m_dwScrollTick = now;
    } else if (point.y() < KES_DRAG_SCROLL_EDGE && m_nTopCell > 0) {
        ScrollToCell(m_nTopCell - m_nColumns);
        m_dwScrollTick = now;
    }
}

// Qt delivers the release to the view that took the press, wherever the pointer is by then, so the
// view being dropped on has to be looked up from the global position.
void CThumbView::OnLButtonUp(const QPoint& point)
{
    if (m_dwDragTick != 0 && m_bDragCaptured) {
        CKesDoc* doc = GetDocument();
        const QPoint global = mapToGlobal(point);
        QWidget* under = QApplication::widgetAt(global);
        // The widget under the pointer, or one of its parents, may be a thumbnail view.
        CThumbView* target = nullptr;
        for (QWidget* w = under; w && !target; w = w->parentWidget())
            target = dynamic_cast<CThumbView*>(w);
        setCursor(Qt::ArrowCursor);
        m_bDragCaptured = false;
        if (target) {
            // The target may be this view or one of another document, so the point is converted to
            // the target's own client coordinates before it is sent.
            const QPoint local = target->mapFromGlobal(global);
            platform::framework::SendMessage(target, WM_KES_DROP_RECORDS, WPARAM(local.x()), LPARAM(local.y()));
        } else if (doc && IsMainWindowBackground(under)) {
            doc->EndDragOut();
        }
    }
    // Runs for a plain click too, which disarms the press. It has to follow the drop, because
    // OnDropRecords still reads g_dragSourceDoc to tell a move from a transfer.
    EndDrag();
}

void CThumbView::RunPlatformDrag()
{
    QMimeData* data = MakeRecordDragData();
    if (const DragRunner& runner = DragRunnerRef()) {
        // The runner only borrows the data, so it is deleted here. In the other branch setMimeData
        // passes ownership to the QDrag.
        runner(this, data);
        delete data;
    } else {
        auto* drag = new QDrag(this);
        drag->setMimeData(data);
        // Blocks until the drag is over. A drop on one of the program's own views therefore
        // reaches dropEvent while the record drag is still set up.
        drag->exec(Qt::CopyAction | Qt::MoveAction, Qt::CopyAction);
        drag->deleteLater();
    }
    // The platform's drag consumes the button release, so OnLButtonUp cannot be relied on to end
    // the drag.
    EndDrag();
}

// Returns all drag state to rest and may be called when no drag is on; the cursor is touched only
// if a drag had changed it.
void CThumbView::EndDrag()
{
    if (m_bDragCaptured)
        setCursor(Qt::ArrowCursor);
    m_bDragCaptured = false;
    m_nDragPosition = -1;
    m_dwDragTick = 0;
    ClearRecordDrag();
}

void CThumbView::OnLButtonDblClk(const QPoint& point, Qt::KeyboardModifiers modifiers)
{
    CKesDoc* doc = GetDocument();
    if (!doc || theApp.IsBusy() || RecordCount() == 0)
        return;
    const int p = HitTest(point.x(), point.y());
    if (p < 0 || p >= RecordCount())
        return;
    doc->m_selection.SetCurrent(p);
    unsigned command = ID_VIEW_FULL_IMAGE;
    // QRect's bottom() is the last pixel inside, hence the + 1 below. A cell with top 100 and
    // height 158 has bottom 257, so its caption strip starts at 228.
    const QRect cell = CellRect(p);
    // The strip counts only while captions are shown, and it wins over Alt: its left 24 pixels
    // open the file information, the rest the Info Sheet.
    if (theApp.m_bThumbLabels && !cell.isEmpty() && point.y() >= cell.bottom() + 1 - kCaptionStrip)
        command = point.x() - cell.left() < kFileInfoWidth ? ID_RECORD_FILE_INFO : ID_VIEW_INFO_SHEET;
    else if (modifiers & Qt::AltModifier)
        command = ID_OPEN_WITH_PROGRAM;
    platform::framework::ExecuteCommand(*this, command);
}

void CThumbView::mousePressEvent(QMouseEvent* event)
{
    // Key presses reach the view only while it has the focus.
    setFocus(Qt::MouseFocusReason);
    if (event->button() == Qt::LeftButton)
        OnLButtonDown(event->position().toPoint(), event->modifiers());
    View::mousePressEvent(event);
}

void CThumbView::mouseMoveEvent(QMouseEvent* event)
{
    OnMouseMove(event->position().toPoint(), event->buttons());
}

void CThumbView::mouseReleaseEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonUp(event->position().toPoint());
}

// Qt sends the second press of a double click here and not to mousePressEvent, so that press does
// not arm a drag.
void CThumbView::mouseDoubleClickEvent(QMouseEvent* event)
{
    if (event->button() == Qt::LeftButton)
        OnLButtonDblClk(event->position().toPoint(), event->modifiers());
}

// ---- keys ---------------------------------------------------------------------------------------

bool CThumbView::OnKeyDown(int key)
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return false;
    CDocSelection& sel = doc->m_selection;
    const int c = sel.m_nCurrent;
    // A page is one row less than the rows shown, so one row stays in sight, but at least one row.
    // With 5 columns, 4 rows give 15 cells and 1 row gives 5.
    const int page = std::max(m_nRows - 1, 1) * m_nColumns;
    switch (key) {
    case Qt::Key_Return:
    case Qt::Key_Enter:
        platform::framework::ExecuteCommand(*this, ID_VIEW_FULL_IMAGE);
        return true;
    case Qt::Key_Shift:
        m_bShiftDown = true;
        // Without a current record the range starts at the first one.
        m_nShiftAnchor = std::max(c, 0);
        return true;
    case Qt::Key_Escape:
        sel.RemoveAll(true);
        sel.SetCurrent(-1);
        return true;
    case Qt::Key_Space:
        if (c >= 0) {
            sel.ToggleRange(c, c);
            // If Shift is held, the next movement extends from this record.
            m_nShiftAnchor = c;
        }
        return true;
    // The targets from here on may lie outside the list; MoveToTarget clamps them. With 5 columns,
    // Up from position 2 asks for -3 and goes to 0, and Right with no current record goes from -1
    // to 0.
    case Qt::Key_PageUp: MoveToTarget(c - page, c); return true;
    case Qt::Key_PageDown: MoveToTarget(c + page, c); return true;
    case Qt::Key_End: MoveToTarget(RecordCount() - 1, c); return true;
    case Qt::Key_Home: MoveToTarget(0, c); return true;
    case Qt::Key_Left: MoveToTarget(c - 1, c); return true;
    case Qt::Key_Right: MoveToTarget(c + 1, c); return true;
    case Qt::Key_Up: MoveToTarget(c - m_nColumns, c); return true;
    case Qt::Key_Down: MoveToTarget(c + m_nColumns, c); return true;
    default:
        return false;
    }
}

// Called from OnKeyDown, which has already checked that there is a document.
void CThumbView::MoveToTarget(int target, int current)
{
    CKesDoc* doc = GetDocument();
    // The upper bound is the last cell of the grid when scrolled to its end: last top cell 20, 5
    // columns and 3 rows give 34. The inner max keeps the bounds in order, as std::clamp requires.
    target = std::clamp(target, 0, std::max(0, m_nLastTopCell + m_nColumns * m_nRows - 1));
    EnsureVisible(target, true);
    CDocSelection& sel = doc->m_selection;
    if (m_bShiftDown) {
        // Read back after EnsureVisible, so the range ends at the record that really became
        // current and not at the requested target.
        const int now = sel.m_nCurrent;
        if (now >= 0 && m_nShiftAnchor >= 0)
            sel.AddRange(std::min(m_nShiftAnchor, now), std::max(m_nShiftAnchor, now));
    } else {
        // Without Shift the anchor follows the movement, holding the position that was left.
        m_nShiftAnchor = current;
    }
}

void CThumbView::OnKeyUp(int key)
{
    if (key == Qt::Key_Shift) {
        m_bShiftDown = false;
    } else if (key == Qt::Key_Escape) {
        if (CKesDoc* doc = GetDocument()) {
            doc->m_selection.RemoveAll(true);
            doc->m_selection.SetCurrent(-1);
        }
    }
}

void CThumbView::keyPressEvent(QKeyEvent* event)
{
    if (!OnKeyDown(event->key()))
        View::keyPressEvent(event);
}

void CThumbView::keyReleaseEvent(QKeyEvent* event)
{
    // Some platforms report a held key as repeated releases and presses. Acting on those releases
    // would end the Shift range while the key is still down.
    if (!event->isAutoRepeat())
        OnKeyUp(event->key());
    View::keyReleaseEvent(event);
}

// ---- context menu, dropped files, activation ----------------------------------------------------

void CThumbView::OnContextMenu(const QPoint& point, const QPoint& screenPoint)
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    CDocSelection& sel = doc->m_selection;
    sel.RemoveAll(true);
    const int p = HitTest(point.x(), point.y());
    if (p >= 0 && p < RecordCount()) {
        sel.AddRange(p, p);
        sel.SetCurrent(p);
    } else {
        sel.SetCurrent(-1);
    }
    update();
    const auto* menu = platform::framework::ResourceManager::Instance().Menu(IDM_THUMB_CONTEXT);
    if (!menu)
        return;
    // The menu runs its own event loop, in which the view can be destroyed; the guarded pointer
    // turns null then.
    QPointer<CThumbView> self(this);
    QMenu* popup = platform::framework::BuildPopupMenu(*menu, 0, this, [self](unsigned id) {
        // Queued so that the command runs after the menu's handler has returned, since a command
        // may close this very view. The pointer is tested again because the view can go before the
        // call is delivered.
        if (self)
            QMetaObject::invokeMethod(self, [self, id] {
                if (self)
                    platform::framework::ExecuteCommand(*self, id);
            }, Qt::QueuedConnection);
    });
    if (!popup)
        return;
    if (QAction* removed = platform::framework::FindCommandAction(popup, ID_CONTEXT_REMOVED))
        removed->setVisible(false);
    // The menu is built outside the usual command updating, so each item's state is fetched here
    // before it is shown. Entries without a command id, such as separators, are skipped.
    for (QAction* action : popup->actions())
        if (unsigned id = platform::framework::CommandIdOf(action))
            platform::framework::ApplyCmdUI(platform::framework::UpdateCommand(*this, id, action), *action);
    // Returns when the menu has closed; the chosen command is still waiting in the event queue.
    popup->exec(screenPoint);
    popup->deleteLater();
}

void CThumbView::contextMenuEvent(QContextMenuEvent* event)
{
    OnContextMenu(event->pos(), event->globalPos());
}

void CThumbView::OnDropFiles(const QStringList& paths)
{
    if (CKesDoc* doc = GetDocument())
        doc->AddDroppedFiles(paths);
    else if (theApp.IsBusy())
        platform::framework::Beep();
}

void CThumbView::dragEnterEvent(QDragEnterEvent* event)
{
    // The kind of drag is asked first because record drags can carry files for other programs as
    // well, and would otherwise pass as dropped files.
    const QMimeData* data = event->mimeData();
    // A drag of records from another running copy is refused.
    if (IsRecordDrag(data) ? IsOwnRecordDrag(data) : data->hasUrls())
        event->acceptProposedAction();
}

void CThumbView::dragMoveEvent(QDragMoveEvent* event)
{
    // Qt sends move events only after the enter event was accepted, so the data is not examined
    // again.
    event->acceptProposedAction();
}

void CThumbView::dropEvent(QDropEvent* event)
{
    const QMimeData* data = event->mimeData();
    if (IsRecordDrag(data)) {
        if (!IsOwnRecordDrag(data)) {
            event->ignore();
            return;
        }
        event->acceptProposedAction();
        const QPoint p = event->position().toPoint();
        // The same message OnLButtonUp sends, so a drop ends in OnDropRecords whichever way the
        // drag was run.
        platform::framework::SendMessage(this, WM_KES_DROP_RECORDS, WPARAM(p.x()), LPARAM(p.y()));
        return;
    }
    event->acceptProposedAction();
    OnDropFiles(DroppedFilePaths(data));
}

void CThumbView::OnActivateView(bool activate, View*, View*)
{
    if (theApp.IsBusy())
        return;
    CMainFrame* frame = theApp.GetMainFrame();
    CKesDoc* doc = GetDocument();
    if (!frame || !doc)
        return;
    if (activate) {
        const int c = doc->m_selection.m_nCurrent;
        // The list position is turned into a record number counted from 1, with -1 standing for no
        // current record.
        frame->SetProgress(c >= 0 ? c + 1 : -1, RecordCount(), false);
    } else {
        frame->SetProgress(-1, -1, false);
    }
}

// ---- Go To Record and the commands ----------------------------------------------------------------

void CThumbView::OnGoToRecord()
{
    // The starting value, which a scripted asker may leave unchanged.
    int number = 1;
    bool ok;
    if (const RecordNumberAsker& asker = AskerRef()) {
        ok = asker(number);
    } else {
        CGotoRecordDlg dlg(this);
        dlg.m_nRecord = 1;
        ok = dlg.DoModal() == platform::framework::IDOK;
        number = dlg.m_nRecord;
    }
    if (ok)
        GoToRecordNumber(number);
}

void CThumbView::GoToRecordNumber(int n)
{
    // Numbers count from 1 and positions from 0. With an empty list no number passes, so the
    // message is shown.
    if (n >= 1 && n <= RecordCount()) {
        EnsureVisible(n - 1, true);
        return;
    }
    platform::framework::MessageBoxId(IDS_NO_SUCH_RECORD, platform::framework::MB_OK | platform::framework::MB_ICONEXCLAMATION, n);
}

int CThumbView::RecordCommandTarget(unsigned id) const
{
    CKesDoc* doc = GetDocument();
    const int count = RecordCount();
    if (!doc || count == 0 || theApp.IsBusy())
        return -1;
    // The current position may be -1. First and Last still have a target then, while Next and
    // Previous have none. With 10 records and position 9 current, Last and Next return -1, as
    // there is nowhere further to go.
    const int c = doc->m_selection.m_nCurrent;
    switch (id) {
    case platform::framework::ID_RECORD_FIRST: return c != 0 ? 0 : -1;
    case platform::framework::ID_RECORD_LAST: return c < count - 1 ? count - 1 : -1;
    case platform::framework::ID_RECORD_NEXT: return c >= 0 && c <= count - 2 ? c + 1 : -1;
    case platform::framework::ID_RECORD_PREV: return c > 0 ? c - 1 : -1;
    default: return -1;
    }
}

// Pairs the commands with the rule that enables them. The handlers check the document again
// themselves, since they can run without that rule being asked first.
void CThumbView::RegisterCommands()
{
    const auto notBusy = [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); };
    OnCommand(ID_NEW_RECORD, [this] {
        if (CKesDoc* doc = GetDocument())
            doc->NewRecord();
    });
    OnUpdateCommand(ID_NEW_RECORD, [this](CmdUI& ui) { ui.Enable(CanAddRecords()); });
    OnCommand(ID_DELETE_RECORDS, [this] {
        if (CKesDoc* doc = GetDocument())
            doc->DeleteSelectedRecords(true);
    });
    OnUpdateCommand(ID_DELETE_RECORDS, [this](CmdUI& ui) {
        CKesDoc* doc = GetDocument();
        // Either a selection or just a current record is enough to delete.
        ui.Enable(doc && !theApp.IsBusy() && !doc->m_bReadOnly && doc->m_mainSet.IsOpen() && doc->m_mainSet.CanUpdate() &&
                  RecordCount() > 0 && (doc->m_selection.Count() > 0 || doc->m_selection.m_nCurrent >= 0));
    });
    OnCommand(ID_ADD_FILES, [this] { OnAddFiles(); });
    OnUpdateCommand(ID_ADD_FILES, [this](CmdUI& ui) { ui.Enable(CanAddRecords()); });
    OnCommand(ID_SELECT_NONE, [this] {
        if (CKesDoc* doc = GetDocument()) {
            doc->m_selection.RemoveAll(true);
            doc->m_selection.SetCurrent(-1);
        }
    });
    OnUpdateCommand(ID_SELECT_NONE, notBusy);
    OnCommand(ID_GOTO_RECORD, [this] { OnGoToRecord(); });
    OnUpdateCommand(ID_GOTO_RECORD, notBusy);
    OnCommand(ID_SELECT_ALL, [this] {
        // The count test keeps an empty list from producing the range 0 to -1.
        if (CKesDoc* doc = GetDocument(); doc && RecordCount() > 0)
            doc->m_selection.AddRange(0, RecordCount() - 1);
    });
    OnUpdateCommand(ID_SELECT_ALL, notBusy);
    OnCommand(ID_INVERT_SELECTION, [this] {
        if (CKesDoc* doc = GetDocument(); doc && RecordCount() > 0)
            doc->m_selection.ToggleRange(0, RecordCount() - 1);
    });
    OnUpdateCommand(ID_INVERT_SELECTION, notBusy);
    OnCommand(ID_CLOSE_VIEW, [this] {
        CKesDoc* doc = GetDocument();
        // Closing is refused for the document's last view. The close is queued because it can
        // destroy this view while its command handler is still running.
        if (doc && doc->Views().size() >= 2)
            if (QWidget* frame = GetParentFrame())
                QMetaObject::invokeMethod(frame, &QWidget::close, Qt::QueuedConnection);
    });
    OnUpdateCommand(ID_CLOSE_VIEW, [this](CmdUI& ui) {
        CKesDoc* doc = GetDocument();
        ui.Enable(doc && doc->Views().size() >= 2 && !theApp.IsBusy());
    });
    // Print and preview ask PrintOptions through OnPreparePrinting.
    OnUpdateCommand(platform::framework::ID_FILE_PRINT, notBusy);
    OnUpdateCommand(platform::framework::ID_FILE_PRINT_PREVIEW, notBusy);
    OnCommandRange(platform::framework::ID_RECORD_FIRST, platform::framework::ID_RECORD_PREV, [this](unsigned id) {
        // The handler and the enabling rule share RecordCommandTarget, so an enabled command has
        // somewhere to go.
        const int target = RecordCommandTarget(id);
        if (target >= 0)
            EnsureVisible(target, true);
    });
    OnUpdateCommandRange(platform::framework::ID_RECORD_FIRST, platform::framework::ID_RECORD_PREV,
                         [this](CmdUI& ui) { ui.Enable(RecordCommandTarget(ui.m_nID) >= 0); });
    OnMessage(WM_KES_DROP_RECORDS, [this](WPARAM x, LPARAM y) {
        OnDropRecords(int(x), int(y));
        return 0;
    });
}

// Reached by message from OnLButtonUp or dropEvent, with the point in this view's client
// coordinates.
void CThumbView::OnDropRecords(int x, int y)
{
    CKesDoc* doc = GetDocument();
    if (!doc)
        return;
    if (auto* frame = GetParentFrame())
        frame->ActivateFrame();
    // Within one document the records move to the cell under the pointer, or get -1 when the point
    // misses the grid. Records from another document are taken in without regard to the position.
    if (doc == g_dragSourceDoc)
        doc->MoveDraggedRecords(HitTest(x, y));
    else
        doc->DropRecords();
}
