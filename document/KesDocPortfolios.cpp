// The portfolio commands: the portfolio manager and adding records to a portfolio.

#include "KesDoc.h"

#include "PortfolioDlg.h"

#include "app/KesApp.h"

#include "platform/framework/ChildFrame.h"
#include "platform/framework/CommandTarget.h"
#include "platform/framework/View.h"
#include "platform/framework/WaitCursor.h"

#include <QMetaObject>
#include <QWidget>

using namespace platform::framework;

namespace {

// Two commands, opening a portfolio and adding the selected records to one, share two steps:
// ChoosePortfolio obtains a name, then OpenPortfolioNamed opens the document of that name. The
// name comes from a replaceable chooser common to all documents or, when none is set, from a modal
// dialog. Adding collects the record identifiers between the two steps and hands them to the
// opened document. Both commands end without effect if no name is chosen.
CKesDoc::PortfolioChooser& Chooser()
{
    static CKesDoc::PortfolioChooser chooser;
    return chooser;
}

}  // namespace

void CKesDoc::SetPortfolioChooser(PortfolioChooser chooser)
{
    // An empty chooser brings the dialog back, because ChoosePortfolio tests it before each use.
    Chooser() = std::move(chooser);
}

void CKesDoc::RegisterPortfolioCommands()
{
    OnCommand(ID_PORTFOLIOS, [this] { OnPortfolios(); });
    OnUpdateCommand(ID_PORTFOLIOS, [](CmdUI& ui) { ui.Enable(!theApp.IsBusy()); });
    OnCommand(ID_ADD_TO_PORTFOLIO, [this] { OnAddToPortfolio(); });
    OnUpdateCommand(ID_ADD_TO_PORTFOLIO, [this](CmdUI& ui) { ui.Enable(CanAddToPortfolio()); });
}

bool CKesDoc::CanAddToPortfolio() const
{
    if (m_pMaster || theApp.IsBusy() || m_bReadOnly || !m_mainSet.IsOpen() || !m_mainSet.CanUpdate())
        return false;
    // The current record is enough when nothing is selected; positions count from 0, so a negative
    // one means there is no current record.
    return m_selection.Count() > 0 || m_selection.m_nCurrent >= 0;
}

bool CKesDoc::ChoosePortfolio(bool chooseMode, QString* chosen)
{
    CKesDoc* collection = GetRootDocument();
    if (!collection)
        return false;
    if (Chooser())
        return Chooser()(collection, chooseMode, chosen);
    CPortfolioDlg dialog(chooseMode, theApp.m_pMainWnd);
    dialog.m_pDoc = collection;
    if (dialog.DoModal() != IDOK)
        return false;
    *chosen = dialog.m_strChosen;
    return true;
}

CKesDoc* CKesDoc::OpenPortfolioNamed(const QString& name)
{
    if (theApp.m_pMainWnd)
        theApp.m_pMainWnd->repaint();
    // The root document is used unchecked here: callers come through ChoosePortfolio, which fails
    // when there is none. The cast gives null if opening failed or produced another kind of
    // document.
    auto* portfolio = dynamic_cast<CKesDoc*>(
        theApp.OpenDocumentFile(MakePortfolioPath(GetRootDocument()->GetPathName(), name)));
    if (!portfolio || portfolio->Views().empty())
        return portfolio;
    // Moved aside from where it opened, so that it does not hide the window it came from.
    if (ChildFrame* frame = portfolio->Views().front()->GetParentFrame()) {
        // Queued, so the frame is restored only once control is back in the event loop, after this
        // call has finished.
        if (frame->isMinimized())
            QMetaObject::invokeMethod(frame, &QWidget::showNormal, Qt::QueuedConnection);
        else if (!frame->isMaximized())
            frame->move(frame->pos() + QPoint(kPortfolioWindowShift, kPortfolioWindowShift));
    }
    return portfolio;
}

void CKesDoc::OnPortfolios()
{
    if (theApp.IsBusy())
        return;
    QString chosen;
    if (!ChoosePortfolio(false, &chosen) || chosen.isEmpty())
        return;
    OpenPortfolioNamed(chosen);
}

void CKesDoc::OnAddToPortfolio()
{
    if (!CanAddToPortfolio())
        return;
    QString chosen;
    if (!ChoosePortfolio(true, &chosen) || chosen.isEmpty())
        return;
    // Taken before the portfolio's window comes to the front: the selection is this window's.
    std::vector<std::int32_t> ids;
    {
        WaitCursor wait;
        ForEachSelected([&ids](std::int32_t id) { ids.push_back(id); });
    }
    CKesDoc* portfolio = OpenPortfolioNamed(chosen);
    // Nothing is added if the chosen portfolio turns out to be this very document.
    if (portfolio && portfolio != this && !ids.empty())
        portfolio->AddIdsToPortfolio(this, ids, false);
}
