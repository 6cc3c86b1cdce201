/*
 * Looks for an open window that can show a record, activates the first match in list order and
 * returns whether there was one. With m_bMultiRecords off, that window is reused and a hint
 * carries the record number to its views.
 */
#include "KesApp.h"

#include "document/KesDoc.h"
#include "document/RangeHint.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/View.h"

using platform::framework::ChildFrame;
using platform::framework::View;

bool CKesApp::ShowRecordInView(CKesDoc* doc, std::int32_t id, const std::list<QWidget*>& windows,
                               const std::function<std::int32_t(QWidget*)>& windowRecord)
{
    if (!doc)
        return false;
    CKesDoc* root = doc->GetRootDocument();
    // Another collection's window would show a record of the same number there: only windows
    // of this collection and its portfolios are candidates.
    for (QWidget* window : windows) {
        auto* view = dynamic_cast<View*>(window);
        auto* owner = view ? dynamic_cast<CKesDoc*>(view->GetDocument()) : nullptr;
        if (!owner || owner->GetRootDocument() != root)
            continue;
        // For id 7, a window on record 5 is skipped when several record windows are allowed, but
        // taken otherwise.
        if (m_bMultiRecords && (windowRecord(window) != id || (owner != doc && owner->m_pMaster != doc)))
            continue;
        if (ChildFrame* frame = view->GetParentFrame()) {
            frame->ActivateFrame();
            frame->SetActiveView(view);
        }
        if (!m_bMultiRecords) {
            CRangeHint hint(HINT_SHOW_RECORD, id, id);
            owner->NotifyViews(nullptr, 0, &hint);
            // The matched window may belong to another document under the same root, so the views
            // of doc need their own notice.
            if (owner != doc)
                doc->NotifyViews(nullptr, 0, &hint);
        }
        return true;
    }
    return false;
}
