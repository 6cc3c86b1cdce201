/*
 * Holds a report view under a two-button tool bar inside one client widget, and stores the
 * window's place when it is destroyed. The view calls OnCreate from its OnInitialUpdate; that
 * builds the bar, moves the view into the client widget and arms the first activation, where the
 * placement is applied. There is no layout object: an event filter on the client widget calls
 * PlaceChildren when it is resized. The buttons carry command ids, through which clicks reach the
 * view and the view finds the buttons to enable them.
 */
#include "RowRptFrame.h"

#include "RowRptView.h"

#include "app/KesApp.h"
#include "app/ToolBarArt.h"
#include "app/WindowPlacement.h"
#include "views/ThumbFrame.h"

#include "platform/framework/Document.h"
#include "platform/framework/FormatMessage.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/ResourceManager.h"

#include <QAction>
#include <QEvent>
#include <QGuiApplication>
#include <QMdiArea>
#include <QMetaObject>
#include <QPixmap>
#include <QScreen>
#include <QToolBar>

#include <algorithm>

using platform::framework::ResourceManager;

namespace {

constexpr unsigned IDB_REPORT_PAGE_BUTTONS = 305;  // two 32 x 15 images side by side

}  // namespace

CRowRptFrame::CRowRptFrame()
{
    setMinimumSize(kMinWidth, kMinHeight);
}

CRowRptView* CRowRptFrame::GetReportView() const
{
    // Null when there is no active view or it is of another class, so callers test the result.
    return dynamic_cast<CRowRptView*>(GetActiveView());
}

bool CRowRptFrame::OnCreate()
{
    if (m_pClient)
        return true;
    m_pClient = new QWidget;
    UseProgramResources();
    const QPixmap strip = ResourceManager::ProgramPixmap(QStringLiteral("bitmaps/%1.png").arg(IDB_REPORT_PAGE_BUTTONS));
    UseLanguageResources();
    // The tool bar does not exist yet, so deleting the client widget undoes the attempt; the null
    // pointer also keeps PlaceChildren idle.
    if (strip.isNull()) {
        delete m_pClient;
        m_pClient = nullptr;
        return false;
    }
    m_pToolBar = new QToolBar(m_pClient);
    m_pToolBar->setIconSize(QSize(32, 15));
    m_pToolBar->setMovable(false);
    const unsigned ids[] = {ID_REPORT_PREV_PAGE, ID_REPORT_NEXT_PAGE};
    for (int i = 0; i < 2; ++i) {
        const unsigned id = ids[i];
        // The first line of the string is the status text, the last one the action's text: "Show
        // the page before\nPrevious" puts "Previous" on the action. Without a line break both get
        // the whole string.
        const QString prompt = LoadKesString(id);
        QAction* action = m_pToolBar->addAction(QIcon(strip.copy(i * 32, 0, 32, 15)), prompt.section(u'\n', -1));
        action->setStatusTip(prompt.section(u'\n', 0, 0));
        platform::framework::SetCommandId(action, id);
        connect(action, &QAction::triggered, this, [this, id] {
            if (CRowRptView* view = GetReportView())
                platform::framework::ExecuteCommand(*view, id);
        });
    }
    for (QAction* action : m_pToolBar->actions())
        if (QWidget* button = m_pToolBar->widgetForAction(action))
            button->setFixedSize(48, 22);
    if (CRowRptView* view = GetReportView())
        view->setParent(m_pClient);
    setWidget(m_pClient);
    m_pClient->installEventFilter(this);
    m_pToolBar->show();
    // Changing a widget's parent hides it in Qt, so the view has to be shown again.
    if (CRowRptView* view = GetReportView())
        view->show();
    PlaceChildren();
    m_bFirstActivation = true;
    return true;
}

bool CRowRptFrame::eventFilter(QObject* watched, QEvent* event)
{
    if (watched == m_pClient && event->type() == QEvent::Resize)
        PlaceChildren();
    return ChildFrame::eventFilter(watched, event);
}

void CRowRptFrame::PlaceChildren()
{
    if (!m_pClient)
        return;
    const int bar = m_pToolBar ? m_pToolBar->sizeHint().height() : 0;
    if (m_pToolBar)
        m_pToolBar->setGeometry(0, 0, m_pClient->width(), bar);
    if (CRowRptView* view = GetReportView())
        view->setGeometry(0, bar, m_pClient->width(), std::max(0, m_pClient->height() - bar));
}

void CRowRptFrame::ActivateFrame()
{
    if (m_bFirstActivation) {
        CThumbFrame::PlaceAtFirstActivation(this, PLACEMENT_ENTRY, CThumbFrame::ClientAreaOf(this));
        m_bFirstActivation = false;
        m_normalRect = geometry();
    }
    ChildFrame::ActivateFrame();
}

void CRowRptFrame::OnDestroy()
{
    // A window closed with its collection (not through the document's question) still keeps
    // its settings.
    if (CRowRptView* view = GetReportView())
        view->SaveAndStopPreview();
    // The geometry of a maximized or minimized window is not its normal place; in that case the
    // rectangle noted at the first activation is passed on.
    if (!isMaximized() && !isMinimized())
        m_normalRect = geometry();
    CThumbFrame::StorePlacement(this, PLACEMENT_ENTRY, m_normalRect);
}

void CRowRptFrame::OnUpdateFrameTitle()
{
    const platform::framework::Document* doc = GetActiveDocument();
    QString caption = LoadKesString(IDS_REPORT_CAPTION);
    // With "%s" the caption is the document's title alone.
    if (caption.isEmpty())
        caption = QStringLiteral("%s");
    setWindowTitle(platform::framework::FormatMessageText(caption, doc ? doc->GetTitle() : QString()));
}
