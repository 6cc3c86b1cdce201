/*
 * Keeps a child frame's caption and icon in step with its active view and turns a restore from the
 * minimised state into queued commands. A flag set on minimising separates that restore from other
 * window state changes. The view is looked up at each use and may be missing.
 */
#include "FullFrame.h"

#include "FullView.h"

#include "app/KesApp.h"

#include "platform/framework/CommandTarget.h"

#include <QEvent>
#include <QIcon>
#include <QMetaObject>
#include <QPointer>

CFullFrame::CFullFrame()
{
    setWindowIcon(theApp.GetSharedIcon(IDI_FULL_IMAGE));
}

CFullView* CFullFrame::GetFullView() const
{
    return dynamic_cast<CFullView*>(GetActiveView());
}

void CFullFrame::OnUpdateFrameTitle()
{
    const CFullView* view = GetFullView();
    if (!view)
        return;
    setWindowTitle(QStringLiteral("Source File:  ") + view->m_strCaption +
                   QStringLiteral(" %1:%2").arg(view->m_zoom.num).arg(view->m_zoom.den));
}

void CFullFrame::changeEvent(QEvent* event)
{
    ChildFrame::changeEvent(event);
    if (event->type() != QEvent::WindowStateChange)
        return;
    CFullView* view = GetFullView();
    if (isMinimized()) {
        m_bWasMinimized = true;
        if (view)
            setWindowIcon(QIcon(view->MakeMiniature()));
        return;
    }
    if (!m_bWasMinimized)
        return;
    m_bWasMinimized = false;
    setWindowIcon(theApp.GetSharedIcon(IDI_FULL_IMAGE));
    if (!view)
        return;
    // Restored from the miniature: the zoom-in and then the zoom-out tool, after the restore.
    QPointer<CFullView> target(view);
    // Queued calls run in the order they were posted, after this event has been handled; the
    // QPointer turns null if the view is destroyed before then.
    for (unsigned id : {ID_FULL_ZOOM_IN_TOOL, ID_FULL_ZOOM_OUT_TOOL})
        QMetaObject::invokeMethod(
            view, [target, id] {
                if (target)
                    platform::framework::ExecuteCommand(*target, id);
            },
            Qt::QueuedConnection);
}
