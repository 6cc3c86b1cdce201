/*
 * Ties an MDI subwindow to its active view, from which the title, command routing and closing all
 * reach the document. A close request either closes the whole document, when no other frame shows
 * it, or goes to DestroyFrame, which detaches the view and defers the deletion.
 */
#include "ChildFrame.h"

#include "Document.h"
#include "Messages.h"
#include "View.h"

#include <QCloseEvent>
#include <QMdiArea>

namespace platform::framework {

ChildFrame::ChildFrame(QWidget* parent) : QMdiSubWindow(parent)
{
    setAttribute(Qt::WA_DeleteOnClose, false);
}

ChildFrame::~ChildFrame() = default;

void ChildFrame::SetActiveView(View* view)
{
    if (view == m_pActiveView)
        return;
    View* old = m_pActiveView;
    // The field changes before either view is told, so a handler that asks the frame already sees
    // the new view.
    m_pActiveView = view;
    if (old)
        old->OnActivateView(false, view, old);
    if (view)
        view->OnActivateView(true, view, old);
}

Document* ChildFrame::GetActiveDocument() const
{
    return m_pActiveView ? m_pActiveView->GetDocument() : nullptr;
}

void ChildFrame::OnUpdateFrameTitle()
{
    Document* doc = GetActiveDocument();
    if (!doc)
        return;
    QString title = doc->GetTitle();
    const auto frames = doc->Frames();
    if (frames.size() > 1) {
        // Numbers count from 1: the second of three frames gets ":2" after the title.
        const auto it = std::find(frames.begin(), frames.end(), this);
        title += QStringLiteral(":%1").arg(static_cast<int>(it - frames.begin()) + 1);
    }
    setWindowTitle(title);
}

void ChildFrame::ActivateFrame()
{
    if (isMinimized())
        showNormal();
    else
        show();
    if (QMdiArea* area = mdiArea())
        area->setActiveSubWindow(this);
    raise();
}

void ChildFrame::DestroyFrame()
{
    if (m_bDestroying)
        return;
    // Set first, so that a close event or a second call arriving during the teardown returns at
    // once.
    m_bDestroying = true;
    OnDestroy();
    if (m_pActiveView) {
        if (Document* doc = m_pActiveView->GetDocument())
            doc->RemoveView(m_pActiveView);
    }
    hide();
    if (QMdiArea* area = mdiArea())
        area->removeSubWindow(this);
    deleteLater();
}

bool ChildFrame::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    if (m_pActiveView && m_pActiveView->OnCmdMsg(id, code, pUI))
        return true;
    return DispatchOwn(id, code, pUI);
}

void ChildFrame::closeEvent(QCloseEvent* event)
{
    // Qt's own close is refused in every case; the code below decides whether the frame goes.
    event->ignore();
    if (m_bDestroying)
        return;
    Document* doc = GetActiveDocument();
    if (!doc) {
        DestroyFrame();
        return;
    }
    if (!doc->CanCloseFrame(this))
        return;
    if (doc->Frames().size() <= 1) {
        doc->PreCloseFrame(this);
        doc->OnCloseDocument();  // closes this frame too
        return;
    }
    doc->PreCloseFrame(this);
    // Taken before the frame goes, so the list can still hold it, hence the pointer test. The
    // others renumber: ":3" may become ":2".
    const auto others = doc->Frames();
    DestroyFrame();
    for (ChildFrame* f : others)
        if (f != this)
            f->OnUpdateFrameTitle();
}

bool ChildFrame::event(QEvent* event)
{
    if (event->type() == MessageEvent::EventType())
        return DispatchMessageEventGuarded(event) || QMdiSubWindow::event(event);
    return QMdiSubWindow::event(event);
}

}  // namespace platform::framework
