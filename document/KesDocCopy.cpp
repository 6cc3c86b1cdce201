// Copying records from another collection, appending records to a portfolio document, and the
// field labels command.

#include "KesDoc.h"

#include "FieldLabelsDlg.h"
#include "FieldMapDlg.h"
#include "RangeHint.h"

#include "app/KesApp.h"
#include "app/Log.h"
#include "database/CopyRecords.h"
#include "database/PortfolioOperations.h"
#include "database/Transaction.h"

#include "platform/framework/FormatMessage.h"
#include "platform/framework/MessageBox.h"
#include "platform/framework/WaitCursor.h"

#include <QWidget>

using namespace platform::framework;

namespace {

// Copies records between two collections, appends records to a portfolio and edits the field
// labels. Copying and labelling work on the root document that GetRootDocument returns, so a
// command given in a portfolio window acts on its collection. AddIdsToPortfolio runs
// CopyRecordsBetweenDocuments first when the source has another root, and then appends the
// identifiers handed back by that copy. The label command changes the collection's set, saves it,
// and then brings the portfolio sets and the views up to date. The runner kept here replaces the
// label dialog once one is set.
CKesDoc::FieldLabelsRunner& LabelsRunner()
{
    static CKesDoc::FieldLabelsRunner runner;
    return runner;
}

}  // namespace

void CKesDoc::SetFieldLabelsRunner(FieldLabelsRunner runner)
{
    LabelsRunner() = std::move(runner);
}

void CKesDoc::RegisterRecordCommands()
{
    OnCommand(ID_FIELD_LABELS, [this] { OnFieldLabels(); });
    OnUpdateCommand(ID_FIELD_LABELS, [this](CmdUI& ui) { ui.Enable(CanEditFieldLabels()); });
}

// `out` receives identifiers valid in this collection. With a common root they are `ids` unchanged
// and no question is asked; an empty `ids` succeeds with an empty `out`.
bool CKesDoc::CopyRecordsBetweenDocuments(CKesDoc* source, const std::vector<std::int32_t>& ids, std::vector<std::int32_t>& out)
{
    out.clear();
    CKesDoc* here = GetRootDocument();
    CKesDoc* there = source ? source->GetRootDocument() : nullptr;
    if (!here || !there)
        return false;
    if (here == there) {
        out = ids;
        return true;
    }
    if (ids.empty())
        return true;
    if (MessageBoxId(IDS_CONFIRM_COPY_RECORDS, MB_YESNO | MB_ICONQUESTION, int(ids.size()), there->GetPathName(),
                     here->GetPathName()) != IDYES)
        return false;

    bool copiedAll = false;
    {
        WaitCursor wait;
        CModalDepthScope modal;
        const FieldMapper mapper = [](const std::vector<const CColumnInfo*>& sources,
                                      const std::vector<const CColumnInfo*>& destinations, ColumnMap& map) {
            return RunFieldMapDialog(sources, destinations, &map, theApp.m_pMainWnd, false);
        };
        const bool open = CopyRecordsFrom(here->m_mainSet, {}, &there->m_db, ids, out, mapper);
        if (!open)
            MessageBoxId(IDS_COPY_RECORDS_FAILED, MB_OK | MB_ICONEXCLAMATION);
        copiedAll = open && !out.empty();
    }
    // The test is on `out` and not on the result, because a copy that failed can still have left
    // records here. Those are announced below, and the return value stays false.
    if (out.empty())
        return false;
    // The records arrive together: the portfolio windows read their sets once for the copy.
    here->RecordsArrived(out);
    // The selection goes by list position, so it is emptied before the views reload a list that
    // has changed.
    here->m_selection.RemoveAll(true);
    CRangeHint reload(HINT_RELOAD_ALL, HINT_ALL, HINT_ALL);
    here->NotifyViews(nullptr, 0, &reload);
    return copiedAll;
}

bool CKesDoc::AddIdsToPortfolio(CKesDoc* source, const std::vector<std::int32_t>& ids, bool quiet)
{
    if (!m_pMaster)
        return false;
    WaitCursor wait;
    const CKesDoc* from = source ? source->GetRootDocument() : GetRootDocument();
    std::vector<std::int32_t> records = ids;
    // `records` starts as `ids` and is replaced by the copy. If records 5 and 9 of the source
    // become 101 and 102 here, 101 and 102 are appended.
    if (from != GetRootDocument() && (!CopyRecordsBetweenDocuments(source, ids, records) || records.empty()))
        return false;
    RecordArrivedCallback arrived;
    if (!quiet)
        arrived = [this](std::int32_t id) { RecordArrived(id); };
    // Zero still counts as success; a negative result is the failure.
    return AppendToPortfolio(m_mainSet, arrived, records) >= 0;
}

bool CKesDoc::CanEditFieldLabels()
{
    const CKesDoc* root = GetRootDocument();
    // The root's read-only flag decides, since the labels are saved in the collection even when a
    // portfolio window gives the command.
    return !KesApp().IsBusy() && root && !root->m_bReadOnly;
}

void CKesDoc::OnFieldLabels()
{
    CKesDoc* collection = GetRootDocument();
    if (!collection || !CanEditFieldLabels())
        return;
    CKesSet& labels = collection->m_mainSet;
    const int captionBefore = labels.m_nThumbLabelColumn;
    bool ok = false;
    if (LabelsRunner()) {
        ok = LabelsRunner()(collection);
    } else {
        CFieldLabelsDlg dialog(theApp.m_pMainWnd);
        dialog.m_pDoc = collection;
        ok = dialog.DoModal() == IDOK;
    }
    if (!ok)
        return;
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->repaint();

    bool saved = false;
    {
        WaitCursor wait;
        CTransaction transaction(collection->m_db.Connection());
        // A failed save skips the commit. Without an active transaction the result of the save
        // alone decides.
        saved = labels.SaveFieldSettings() && (!transaction.IsActive() || transaction.Commit());
    }
    if (!saved)
        MessageBox(nullptr, LoadResourceString(IDS_FIELD_LABELS_NOT_SAVED), LoadResourceString(IDS_FIELD_LABELS_CAPTION),
                   MB_OK | MB_ICONEXCLAMATION);

    if (m_pMaster) {
        ReopenMainSet();
    } else {
        // The loop walks a copy, so a change to m_portfolioDocs during a reopen cannot upset the
        // iteration.
        const std::vector<CKesDoc*> portfolios = m_portfolioDocs;
        for (CKesDoc* portfolio : portfolios)
            portfolio->ReopenMainSet();
    }
    if (labels.m_nThumbLabelColumn != captionBefore) {
        m_mainSet.m_nThumbLabelColumn = labels.m_nThumbLabelColumn;
        CRangeHint caption(HINT_CAPTION_FIELD_CHANGED, HINT_ALL, HINT_ALL);
        NotifyViews(nullptr, 0, &caption);
    }
    // This window's set takes the collection's labels as they are now, stored or not.
    if (this != collection) {
        for (int i = 0; i < m_mainSet.GetColumnCount(); ++i) {
            // Columns are matched by name because their positions may differ between the sets; one
            // unknown to the collection keeps its label.
            const int c = labels.FindColumn(m_mainSet.Column(i)->m_strName);
            if (c < 0)
                continue;
            m_mainSet.Column(i)->m_strLabel = labels.Column(c)->m_strLabel;
            m_mainSet.Column(i)->m_bHidden = labels.Column(c)->m_bHidden;
        }
        m_mainSet.m_strLongTextCaption = labels.m_strLongTextCaption;
        m_mainSet.m_strLongTextLabels = labels.m_strLongTextLabels;
    }
    // Sent even after a failed save, because the labels in memory may have changed all the same.
    CRangeHint layout(HINT_FIELD_LAYOUT_CHANGED, HINT_ALL, HINT_ALL);
    collection->NotifyViews(nullptr, 0, &layout);
}
