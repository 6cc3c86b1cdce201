// The commands that open the other windows of a collection: the thumbnail grid and the grid
// list (one of each per document), and the record windows (Info Sheet, keywords, full image;
// one per record, several at once).

#include "KesDoc.h"
#include "RangeHint.h"
#include "RecordWindows.h"

#include "app/KesApp.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/DocTemplate.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/View.h"

#include <algorithm>

using platform::framework::ChildFrame;
using platform::framework::CmdUI;
using platform::framework::DocTemplate;
using platform::framework::View;

namespace {

// Windows of a collection are opened here under two policies. A list window or row report exists
// once per document: the document's views are searched first, and a match is brought forward
// instead of a second one being created. Record windows exist once per record: OpenRecordWindows
// turns the selection into positions, and OpenRecordWindowAt makes each position current, then
// reuses or creates its window. Templates, limits and the lists of open windows live in theApp and
// are shared by all documents. SaveRecordWindows asks the open record windows to save.
bool Holds(const std::list<QWidget*>& list, const QWidget* w)
{
    return std::find(list.begin(), list.end(), w) != list.end();
}

}  // namespace

// Any command other than the two named ones is treated as the full image. The template and limit
// are copied at the time of the call, while the window list is passed as a pointer to the
// application's own list, so a result should be fetched afresh for each command and not kept.
CKesDoc::RecordWindowKind CKesDoc::RecordWindowKindOf(unsigned command)
{
    switch (command) {
    case ID_VIEW_INFO_SHEET:
        return {theApp.m_pInfoSheetTemplate, &theApp.m_infoSheetViews, theApp.m_nRecViews, IDS_TOO_MANY_INFO_SHEETS, true};
    case ID_VIEW_KEYWORDS:
        return {theApp.m_pKeywordsTemplate, &theApp.m_keywordViews, theApp.m_nRecViews, IDS_TOO_MANY_KEYWORD_WINDOWS, true};
    default:
        return {theApp.m_pFullTemplate, &theApp.m_fullViews, theApp.m_nFullViews, IDS_TOO_MANY_FULL_IMAGES, false};
    }
}

void CKesDoc::RegisterRecordWindowCommands()
{
    OnCommand(ID_VIEW_THUMBNAILS, [this] { OnViewThumbnails(); });
    OnUpdateCommand(ID_VIEW_THUMBNAILS, [](CmdUI& ui) { ui.Enable(theApp.m_pThumbTemplate != nullptr); });
    OnCommand(ID_VIEW_GRID, [this] { OnViewGrid(); });
    OnUpdateCommand(ID_VIEW_GRID, [](CmdUI& ui) { ui.Enable(theApp.m_pGridTemplate != nullptr); });
    OnCommand(ID_ROW_REPORT, [this] { OnRowReport(); });
    OnUpdateCommand(ID_ROW_REPORT, [](CmdUI& ui) { ui.Enable(theApp.m_pRowReportTemplate != nullptr && !theApp.IsBusy()); });
    // A window kind whose view is not part of the program yet stays disabled.
    for (unsigned id : {ID_VIEW_INFO_SHEET, ID_VIEW_KEYWORDS, ID_VIEW_FULL_IMAGE}) {
        OnCommand(id, [this, id] { OpenRecordWindows(id); });
        OnUpdateCommand(id, [id](CmdUI& ui) { ui.Enable(RecordWindowKindOf(id).pTemplate != nullptr); });
    }
}

// The lists in theApp span all documents, so a match must be both in this document's views and in
// the given list. With activate false the call is a pure lookup and leaves the active window
// alone.
View* CKesDoc::ActivateViewOfClass(const std::list<QWidget*>& kind, bool activate)
{
    for (View* view : Views()) {
        if (!Holds(kind, view))
            continue;
        if (activate)
            if (ChildFrame* frame = view->GetParentFrame()) {
                frame->ActivateFrame();
                frame->SetActiveView(view);
            }
        return view;
    }
    return nullptr;
}

void CKesDoc::OpenListWindow(DocTemplate* pTemplate, const std::list<QWidget*>& kind, const std::list<QWidget*>& other)
{
    if (theApp.IsBusy() || !pTemplate)
        return;
    // An existing window is only brought forward; it keeps its own place and gets no positioning
    // hint.
    if (ActivateViewOfClass(kind, true))
        return;
    ChildFrame* frame = pTemplate->CreateNewFrame(this);
    if (!frame)
        return;
    pTemplate->InitialUpdateFrame(frame, this, true);
    // The new window opens at the record the other list window shows at its top.
    auto* list = dynamic_cast<IRecordListView*>(ActivateViewOfClass(other, false));
    // No other list window gives -1, and then the new window stays where it opened.
    const std::int32_t top = list ? list->GetTopRecordID() : -1;
    if (top <= 0)
        return;
    View* created = ActivateViewOfClass(kind, true);
    if (!created)
        return;
    // A range of one record, sent to the new view alone and not through NotifyViews, so the
    // document's other windows do not move.
    CRangeHint hint(HINT_MAKE_CURRENT, top, top);
    created->OnUpdate(nullptr, 0, &hint);
}

void CKesDoc::OnViewThumbnails()
{
    OpenListWindow(theApp.m_pThumbTemplate, theApp.m_thumbViews, theApp.m_gridViews);
}

void CKesDoc::OnViewGrid()
{
    OpenListWindow(theApp.m_pGridTemplate, theApp.m_gridViews, theApp.m_thumbViews);
}

void CKesDoc::OnRowReport()
{
    if (theApp.IsBusy() || !theApp.m_pRowReportTemplate)
        return;
    // No list is kept for report windows, so they are recognised by their interface instead.
    for (View* view : Views()) {
        if (!dynamic_cast<IReportWindow*>(view))
            continue;
        if (ChildFrame* frame = view->GetParentFrame()) {
            frame->ActivateFrame();
            frame->SetActiveView(view);
        }
        return;
    }
    if (ChildFrame* frame = theApp.m_pRowReportTemplate->CreateNewFrame(this))
        theApp.m_pRowReportTemplate->InitialUpdateFrame(frame, this, true);
}

int CKesDoc::ViewCount() const
{
    return int(Views().size());
}

void CKesDoc::OpenThumbnailsIfLast()
{
    // The count covers views of every kind, so a single remaining view of any sort is enough to
    // open the thumbnails.
    if (ViewCount() <= 1)
        OnViewThumbnails();
}

void CKesDoc::OpenRecordWindows(unsigned command)
{
    if (command == ID_VIEW_INFO_SHEET && theApp.IsBusy())
        return;
    const RecordWindowKind kind = RecordWindowKindOf(command);
    if (!kind.pTemplate)
        return;
    const std::int32_t current = m_selection.m_nCurrent;
    // The ranges themselves: Count() reads 0 unless a list window is active.
    int selected = 0;
    // Both ends of a range belong to it: 3 to 7 counts as 7 - 3 + 1 = 5 records.
    for (const RangeRecord& r : m_selection.m_ranges)
        selected += r.last - r.first + 1;
    if (current < 0 && selected == 0)
        return;
    // One window is enough when nothing is selected or multiple records are switched off. If there
    // is no current record, the selected ranges are used even with that setting off.
    if ((selected == 0 || !theApp.m_bMultiRecords) && current >= 0) {
        OpenRecordWindowAt(command, current);
        if (kind.bRestoreCurrent)
            m_selection.SetCurrent(current);
        return;
    }
    // At least one window may open, even if the setting is zero or negative.
    const int limit = std::max(kind.nLimit, 1);
    // Going over the limit does not cancel the command; the user is told, and the first records up
    // to the limit still open.
    if (selected > limit) {
        if (theApp.m_bWarnings)
            platform::framework::MessageBoxId(kind.nLimitMessage, platform::framework::MB_OK | platform::framework::MB_ICONINFORMATION,
                                              limit, limit);
        else
            platform::framework::Beep();
    }
    std::vector<std::int32_t> positions;
    // With ranges 2 to 4 and 9 to 10 and a limit of 4, the positions taken are 2, 3, 4 and 9, and
    // the windows open in the order 9, 4, 3, 2.
    for (const RangeRecord& r : m_selection.m_ranges)
        for (std::int32_t i = r.first; i <= r.last && int(positions.size()) < limit; ++i)
            positions.push_back(i);
    // From the last to the first, so that the first selected record's window ends on top.
    for (auto it = positions.rbegin(); it != positions.rend(); ++it)
        OpenRecordWindowAt(command, *it);
    // Each opened window moved the current record to its own position, so the one from before the
    // command is put back. Full images skip this and leave the last opened position current.
    if (kind.bRestoreCurrent)
        m_selection.SetCurrent(current);
}

void CKesDoc::OpenInfoSheetAt(int position)
{
    OpenRecordWindowAt(ID_VIEW_INFO_SHEET, position);
}

void CKesDoc::OpenKeywordsAt(int position)
{
    OpenRecordWindowAt(ID_VIEW_KEYWORDS, position);
}

void CKesDoc::OpenRecord(int position)
{
    OpenRecordWindowAt(ID_VIEW_FULL_IMAGE, position);
}

void CKesDoc::OpenRecordWindowAt(unsigned command, int position)
{
    if (position < 0)
        return;
    const RecordWindowKind kind = RecordWindowKindOf(command);
    // Must come before the command below, which is given the document but no position.
    m_selection.SetCurrent(position);
    const std::int32_t id = m_mainSet.GetIDAt(position);
    if (command == ID_VIEW_FULL_IMAGE && id > 0 && !m_mainSet.IsImageInfoKnown(id)) {
        // Nothing this program can show: the file opens with its own program.
        platform::framework::ExecuteCommand(*this, ID_OPEN_WITH_PROGRAM);
        return;
    }
    // The calls that create the frame carry only the document, so the record meant for the window
    // is left here beforehand.
    m_nWindowRecord = id;
    // An Info Sheet may open without a valid record; the other kinds may not.
    if (id < 0 && command != ID_VIEW_INFO_SHEET)
        return;
    if (!kind.pTemplate)
        return;
    // A widget that is not a record window answers -1.
    const auto windowRecord = [](QWidget* w) {
        const auto* window = dynamic_cast<IRecordWindow*>(w);
        return window ? window->GetWindowRecordID() : -1;
    };
    // True means the record is already dealt with in an existing window, so no second one is
    // created.
    if (theApp.ShowRecordInView(GetRootDocument(), id, *kind.pWindows, windowRecord))
        return;
    if (ChildFrame* frame = kind.pTemplate->CreateNewFrame(this))
        kind.pTemplate->InitialUpdateFrame(frame, this, true);
}

// With a frame, only the views inside it are saved; with null, all views of this document and then
// those of its portfolios. The first refusal stops the walk and returns false, but windows saved
// before it stay saved.
bool CKesDoc::SaveRecordWindows(ChildFrame* frame)
{
    // A copy: a window that saves may send hints on which other windows close.
    const std::vector<View*> views = Views();
    for (View* view : views) {
        if (frame && view->GetParentFrame() != frame)
            continue;
        const auto& own = Views();
        if (std::find(own.begin(), own.end(), view) == own.end())
            continue;
        if (auto* window = dynamic_cast<IRecordWindow*>(view); window && !window->SaveRecordWindow())
            return false;
    }
    if (frame)
        return true;
    const std::vector<CKesDoc*> portfolios = m_portfolioDocs;
    for (CKesDoc* portfolio : portfolios)
        if (!portfolio->SaveRecordWindows(nullptr))
            return false;
    return true;
}
