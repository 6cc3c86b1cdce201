// Finding and sorting the records of a document: the criteria search, the keyword search, the
// sort, and showing every record again.

#include "KesDoc.h"

#include "KeywordSearchDlg.h"
#include "RangeHint.h"
#include "SearchDlg.h"
#include "SearchFiles.h"
#include "SortDlg.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "database/Search.h"

#include "platform/framework/Beep.h"
#include "platform/framework/ChildFrame.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/ResourceManager.h"
#include "platform/framework/View.h"
#include "platform/framework/WaitCursor.h"

#include <QWidget>

#include <algorithm>

using namespace platform::framework;

namespace {

constexpr unsigned ID_FIND = 27793;
constexpr unsigned ID_KEYWORD_SEARCH = 27794;
constexpr unsigned ID_SORT = 27795;
constexpr unsigned ID_SHOW_ALL = 27796;

// repaint() paints at once instead of waiting for the event loop, so the area a dialog covered is
// redrawn before long work holds up the program.
void RepaintMainWindow()
{
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->repaint();
}

// Runs the work of a search or sort command. An exception that escapes it is logged as
// "<what> failed" and makes the result false.
template <class Work>
bool RunLogged(const char* what, Work work)
{
    // A plain return inside the work, such as after a cancelled dialog, still gives true. Only an
    // exception gives false, so callers can show their failure message on false without bothering
    // a user who cancelled.
    try {
        work();
        return true;
    } catch (const std::exception& e) {
        LogPrintf("%s failed: %s\n", what, e.what());
    } catch (...) {
        LogPrintf("%s failed\n", what);
    }
    return false;
}

template <class List>
bool Holds(const List& list, const QWidget* widget)
{
    return std::find(list.begin(), list.end(), widget) != list.end();
}

}  // namespace

void CKesDoc::RegisterSearchCommands()
{
    OnCommand(ID_FIND, [this] { OnFind(); });
    OnCommand(ID_KEYWORD_SEARCH, [this] { OnKeywordSearch(); });
    OnCommand(ID_SORT, [this] { OnSort(); });
    OnCommand(ID_SHOW_ALL, [this] { OnShowAll(); });
    // Both searches share this rule: the program is idle and the list has at least one record.
    // Show All instead depends on a filter being set, so it stays usable when the filtered list is
    // empty.
    const auto searchable = [this](CmdUI& ui) { ui.Enable(!theApp.IsBusy() && m_mainSet.GetCount() > 0); };
    OnUpdateCommand(ID_FIND, searchable);
    OnUpdateCommand(ID_KEYWORD_SEARCH, searchable);
    OnUpdateCommand(ID_SORT, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    OnUpdateCommand(ID_SHOW_ALL, [this](CmdUI& ui) { ui.Enable(m_mainSet.IsFiltered() && !theApp.IsBusy()); });
}

// Call this after m_mainSet holds its new list. The selection is kept as positions, which mean
// other records once the list changes, so it is emptied and the first position becomes current
// before the views are told to reload.
void CKesDoc::ShowNewList()
{
    m_selection.RemoveAll(true);
    m_selection.SetCurrent(0);
    CRangeHint reload(HINT_RELOAD_ALL, HINT_ALL, HINT_ALL);
    NotifyViews(nullptr, 0, &reload);
}

// Closes this document's record windows before a search changes the list. The result is false as
// soon as one window refuses to close, and the callers then give up the search; windows closed up
// to that point stay closed.
bool CKesDoc::CloseRecordWindows()
{
    // The views are gathered first because closing a frame changes the document's view list, which
    // must not happen while that list is being walked.
    std::vector<View*> views;
    for (View* view : Views())
        if (Holds(theApp.m_infoSheetViews, view) || Holds(theApp.m_keywordViews, view))
            views.push_back(view);
    for (View* view : views) {
        ChildFrame* frame = view->GetParentFrame();
        const auto& own = Views();
        if (!frame || std::find(own.begin(), own.end(), view) == own.end())
            continue;
        // Closing the last window of a document closes the document, which the search still
        // works on: that window stays and shows the new list.
        if (Frames().size() <= 1)
            continue;
        frame->close();
        // A frame that closes lets go of its view at once; one that refused keeps it.
        if (std::find(own.begin(), own.end(), view) != own.end())
            return false;
    }
    return true;
}

void CKesDoc::OnFind()
{
    if (theApp.IsBusy())
        return;
    const bool ran = RunLogged("Find", [&] {
        CSearchDlg dlg(theApp.m_pMainWnd, this, m_mainSet.IsFiltered());
        if (RunSearchDialog(dlg) != IDOK)
            return;
        RepaintMainWindow();
        {
            WaitCursor wait;
            if (!CloseRecordWindows())
                return;
            // This must come before the search: a search over all records has to start without the
            // earlier filter. Otherwise the filter is still set when Search begins.
            if (dlg.m_bSearchAll && m_mainSet.IsFiltered())
                m_mainSet.ClearSearch();
            Search(m_mainSet, dlg.m_criteria.m_strWhere, dlg.m_criteria.m_strLongText, dlg.m_criteria.m_strKeywords);
        }
        // Reached only after a completed search. Cancelling the dialog or a window that refuses to
        // close returns earlier, and the list and selection stay as they were.
        ShowNewList();
    });
    if (!ran)
        MessageBoxId(IDS_FIND_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CKesDoc::OnKeywordSearch()
{
    if (theApp.IsBusy())
        return;
    const bool ran = RunLogged("Keyword search", [&] {
        CKeywordSearchDlg dlg(theApp.m_pMainWnd, m_mainSet.IsFiltered());
        dlg.m_pDoc = this;
        if (RunSearchDialog(dlg) != IDOK)
            return;
        RepaintMainWindow();
        // Failure can arrive in two ways: through this flag, handled inside the work, or as an
        // exception, handled after RunLogged. Both show the same message, but only the flag path
        // goes on to ShowNewList.
        bool failed = false;
        {
            WaitCursor wait;
            if (!CloseRecordWindows())
                return;
            if (dlg.m_bSearchAll && m_mainSet.IsFiltered())
                m_mainSet.ClearSearch();
            KeywordGroupsToIDs(m_mainSet, dlg.m_groups, &failed);
        }
        // The wait cursor's block has ended here, so the message boxes appear with the normal
        // cursor. A search without hits is undone with ClearSearch, so the user gets the full list
        // back instead of an empty one. After a failure the views reload too, since the filter may
        // already have been cleared.
        if (failed) {
            MessageBoxId(IDS_KEYWORD_SEARCH_FAILED, MB_OK | MB_ICONEXCLAMATION);
        } else if (m_mainSet.GetCount() == 0) {
            MessageBox(nullptr, QString::fromLatin1(kNoRecordsFoundText), QString(), MB_OK | MB_ICONINFORMATION);
            m_mainSet.ClearSearch();
        }
        ShowNewList();
    });
    if (!ran)
        MessageBoxId(IDS_KEYWORD_SEARCH_FAILED, MB_OK | MB_ICONEXCLAMATION);
}

void CKesDoc::SortRecords()
{
    if (theApp.IsBusy()) {
        Beep();
        return;
    }
    CSortDlg dlg(theApp.m_pMainWnd);
    dlg.m_pDoc = this;
    if (RunSearchDialog(dlg) != IDOK)
        return;
    // Stays false when ChangeSort reports failure and when it throws, so one test below covers
    // both and RunLogged's own result is not needed.
    bool sorted = false;
    RunLogged("Sorting", [&] {
        RepaintMainWindow();
        // The selected positions belong to the old order, so they are dropped before the records
        // move. A cancelled dialog returns earlier and keeps the selection.
        m_selection.RemoveAll(true);
        sorted = ChangeSort(m_mainSet, dlg.m_keys.m_keys, dlg.m_keys.m_directions, dlg.m_strOrderBy);
    });
    if (!sorted) {
        MessageBox(nullptr, ResourceManager::Instance().String(IDS_SORT_FAILED),
                   ResourceManager::Instance().String(IDS_RECORD_LIST_CAPTION), MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The sort is kept in the collection file.
    if (!IsPortfolio())
        SetModifiedFlag();
    ShowNewList();
}

void CKesDoc::OnShowAll()
{
    if (theApp.IsBusy())
        return;
    m_mainSet.ClearSearch();
    ShowNewList();
}
