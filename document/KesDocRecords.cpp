// Creating and deleting records, and records arriving in a document.

#include "KesDoc.h"

#include "RangeHint.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "database/PortfolioOperations.h"
#include "database/RecordOperations.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QWidget>

#include <algorithm>
#include <unordered_set>

using namespace platform::framework;

// Records are created, deleted and announced here, and the open windows are kept in step. The
// database is changed first, then the portfolio documents read their sets again, and only then are
// views told through range hints, so that they find the new state. A portfolio has no records of
// its own making: it asks its master to create them and then adds their identifiers to itself.
// Callers of AddNewRecords do the announcing, as NewRecord does with AnnounceNewRecord.
std::int32_t CKesDoc::AddNewRecords(int n)
{
    if (n < 1)
        return -1;
    std::int32_t first = -1;
    // The master creates the records and refreshes its portfolios before returning, so this set
    // has been read again by the time the identifiers are added. They are taken as one unbroken
    // run: first = 501 and n = 3 give 501, 502 and 503.
    if (m_pMaster) {
        first = m_pMaster->AddNewRecords(n);
        if (first > 0) {
            std::vector<std::int32_t> ids;
            for (int i = 0; i < n; ++i)
                ids.push_back(first + i);
            AddIdsToPortfolio(this, ids, false);
        }
    } else {
        first = AddBlankRecords(m_mainSet, false, n);
        if (first <= 0)
            return first;
        NewRecordsMade(first, n);
    }
    // A record missing from the list is only logged; it exists, so its identifier is still
    // returned.
    if (first > 0 && !m_mainSet.MoveToID(first))
        LogPrintf("New record %d is not in the list of %s\n", int(first), qUtf8Printable(GetTitle()));
    return first;
}

void CKesDoc::NewRecordsMade(std::int32_t first, int n)
{
    // A reused identifier must never show the picture of the record it belonged to.
    for (int i = 0; i < n; ++i)
        DropCacheEntry(first + i);
    // The records exist from here on, whatever else fails: the portfolio windows read
    // their sets again so that the records can be appended to them.
    const std::vector<CKesDoc*> portfolios = m_portfolioDocs;
    // One portfolio failing to reopen does not keep the others from being read.
    for (CKesDoc* portfolio : portfolios)
        if (!portfolio->ReopenMainSet())
            LogPrintf("Portfolio %s not read again: %s\n", qUtf8Printable(portfolio->GetTitle()),
                      qUtf8Printable(portfolio->m_mainSet.LastError()));
}

void CKesDoc::NewRecord()
{
    WaitCursor wait;
    const std::int32_t id = AddNewRecords(1);
    if (id <= 0) {
        MessageBoxId(IDS_NEW_RECORD_FAILED, MB_OK | MB_ICONEXCLAMATION);
        return;
    }
    // The old selection goes first, so that the new record does not join it when it is made
    // current.
    m_selection.RemoveAll(true);
    AnnounceNewRecord(id);
}

bool CKesDoc::DeleteSelectedRecords(bool confirm)
{
    const bool portfolio = m_pMaster != nullptr;
    const int n = m_selection.Count();
    // With nothing selected the current record is the one to go, so the question and the final
    // comparison count 1 rather than 0.
    const int shown = std::max(n, 1);
    if (confirm && MessageBoxId(portfolio ? IDS_CONFIRM_DETACH : IDS_CONFIRM_DELETE, MB_YESNO | MB_ICONQUESTION, shown) != IDYES)
        return false;

    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->repaint();
    std::vector<std::int32_t> ids;
    int count = 0;
    bool cancelled = false;
    {
        WaitCursor wait;
        CModalDepthScope modal;
        const QString text = LoadResourceString(portfolio ? IDS_DETACHING_RECORDS : IDS_DELETING_RECORDS);
        ShowProgress(0, n, true, text);
        try {
            if (n == 0) {
                const std::int32_t id = m_mainSet.GetIDAt(m_selection.m_nCurrent);
                if (id > 0) {
                    ids.push_back(id);
                    count = 1;
                }
            } else {
                // Positions are turned into identifiers before anything is deleted, because a
                // deletion would shift the positions that follow.
                CRangeSet::RangePosition pos = m_selection.GetHeadPosition();
                std::int32_t first = 0, last = 0, value = 0;
                while (!cancelled && m_selection.GetNext(pos, first, last, value)) {
                    for (std::int32_t p = first; p <= last; ++p) {
                        // Lets waiting input through so that a long run can be cancelled.
                        // Cancelling at this stage leaves the database untouched, as the deletion
                        // itself is one batch after the loop.
                        if (KesApp().PumpMessages()) {
                            cancelled = true;
                            break;
                        }
                        const std::int32_t id = m_mainSet.GetIDAt(p);
                        // A position without an identifier is skipped and not counted. If one of 5
                        // selected is like that, count ends at 4, the message below reports 4 and
                        // the result is false.
                        if (id <= 0)
                            continue;
                        ids.push_back(id);
                        ++count;
                        ShowProgress(count, n, true, text);
                    }
                }
            }
            // Cleared before the deletion, while the positions still match the list; a cancelled
            // run loses its selection too.
            m_selection.RemoveAll(true);
            m_selection.SetCurrent(0);

            if (!cancelled) {
                const int done = ids.empty() ? 0 : DeleteRecords(m_mainSet, ids);
                if (!portfolio) {
                    // The records are gone whatever the portfolio windows say.
                    const std::vector<CKesDoc*> portfolios = m_portfolioDocs;
                    for (CKesDoc* p : portfolios)
                        if (!p->ReopenMainSet())
                            LogPrintf("Portfolio %s not read again after a deletion: %s\n", qUtf8Printable(p->GetTitle()),
                                      qUtf8Printable(p->m_mainSet.LastError()));
                }
                // The database may have removed fewer records than were collected, and the smaller
                // number is the one reported.
                count = std::min(count, done);
            }
        } catch (const std::exception& e) {
            LogPrintf("Deleting records ended: %s\n", e.what());
        }
        // Placed after the handler so that the progress display is also reset when an exception
        // ended the work.
        ShowProgress(-1, m_mainSet.GetCount(), false);
    }

    if (count < shown && !cancelled)
        MessageBoxId(IDS_RECORDS_PROCESSED, MB_OK | MB_ICONEXCLAMATION, count);

    m_selection.SetCurrent(0);
    // Views reload the whole list first and hear about the single records afterwards.
    CRangeHint reload(HINT_RELOAD_ALL, HINT_ALL, HINT_ALL);
    NotifyViews(nullptr, 0, &reload);
    // Only records that really went are announced as gone: after Esc, or a batch the database
    // refused, the others are still in the list.
    const std::unordered_set<std::int32_t> remaining(m_mainSet.m_visibleList.Values().begin(),
                                                     m_mainSet.m_visibleList.Values().end());
    for (const std::int32_t id : ids) {
        if (m_mainSet.IsOpen() && remaining.count(id))
            continue;
        CRangeHint deleted(HINT_RECORD_DELETED, id, id);
        NotifyViews(nullptr, 0, &deleted);
    }
    return count == shown;
}

void CKesDoc::RecordArrived(std::int32_t id)
{
    RecordsArrived({id});
}

void CKesDoc::RecordsArrived(const std::vector<std::int32_t>& ids, bool together)
{
    if (ids.empty())
        return;
    // Pictures cached under these identifiers are dropped before any view is told to draw them.
    for (const std::int32_t id : ids)
        DropCacheEntry(id);
    if (!m_pMaster) {
        const std::vector<CKesDoc*> portfolios = m_portfolioDocs;
        for (CKesDoc* portfolio : portfolios)
            portfolio->ReopenMainSet();
    }
    // For 12, 13, 14 the difference 14 - 12 = 2 equals 3 - 1, so they form a run. For 12, 14, 13
    // the difference is 1, and each record is announced separately.
    const bool consecutive = ids.back() - ids.front() == std::int32_t(ids.size()) - 1
        && std::is_sorted(ids.begin(), ids.end());
    if (together && consecutive && ids.size() > 1) {
        // One announcement for the run, so that a window draws once for all of it.
        CRangeHint added(HINT_RECORD_ADDED, ids.front(), ids.back());
        NotifyViews(nullptr, 0, &added);
        // Only the last record of the run becomes current, which is also where separate
        // announcements would end.
        CRangeHint current(HINT_MAKE_CURRENT, ids.back(), ids.back());
        NotifyViews(nullptr, 0, &current);
        return;
    }
    for (const std::int32_t id : ids)
        AnnounceNewRecord(id);
}

void CKesDoc::AnnounceNewRecord(std::int32_t id)
{
    // The order matters: a view has to know of the record before it can make it current.
    CRangeHint added(HINT_RECORD_ADDED, id, id);
    NotifyViews(nullptr, 0, &added);
    CRangeHint current(HINT_MAKE_CURRENT, id, id);
    NotifyViews(nullptr, 0, &current);
}
