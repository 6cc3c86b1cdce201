/*
 * Keeps a collection window's selection in step with the document and the main frame. The range
 * set does the storing; the overrides add the check of the active view, the limit to the
 * document's list and the notice to its views.
 */
#include "DocSelection.h"

#include "KesDoc.h"
#include "RangeHint.h"

#include "app/KesApp.h"
#include "app/MainFrm.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/View.h"

#include <algorithm>

CDocSelection::~CDocSelection()
{
    RemoveAll(false);
}

int CDocSelection::Count() const
{
    CMainFrame* main = theApp.GetMainFrame();
    platform::framework::ChildFrame* frame = main ? main->MDIGetActive() : nullptr;
    platform::framework::View* view = frame ? frame->GetActiveView() : nullptr;
    if (!view)
        return 0;
    // The lists hold QWidget pointers, so the view is converted before it is compared.
    const auto isIn = [view](const std::list<QWidget*>& list) {
        return std::find(list.begin(), list.end(), static_cast<QWidget*>(view)) != list.end();
    };
    if (!isIn(theApp.m_thumbViews) && !isIn(theApp.m_gridViews))
        return 0;
    return CRangeSet::Count();
}

void CDocSelection::SetCurrent(std::int32_t i)
{
    const int count = m_pOwner ? m_pOwner->m_mainSet.GetCount() : 0;
    // An empty list gives the range -1 to -1. The status bar counts from one: position 4 of 10
    // shows as 5.
    i = std::clamp<std::int32_t>(i, -1, count - 1);
    CRangeSet::SetCurrent(i);
    CMainFrame* main = theApp.GetMainFrame();
    if (!main || main->IsProgressShown())
        return;
    main->SetProgress(i < 0 ? -1 : i + 1, count, false, QString());
}

void CDocSelection::OnRangeChanged(std::int32_t a, std::int32_t b)
{
    if (!m_pOwner)
        return;
    // The hint lives on the stack and is gone once NotifyViews returns.
    CRangeHint hint(HINT_SELECTION_CHANGED, a, b);
    m_pOwner->NotifyViews(nullptr, 0, &hint);
}
