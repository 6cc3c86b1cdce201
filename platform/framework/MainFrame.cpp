#include "MainFrame.h"

#include "Application.h"
#include "ChildFrame.h"
#include "DocTemplate.h"
#include "Document.h"
#include "MenuBuilder.h"
#include "Messages.h"
#include "ResourceManager.h"

#include <QAction>
#include <QCloseEvent>
#include <QMdiArea>
#include <QMdiSubWindow>
#include <QMenu>
#include <QMenuBar>
#include <QToolBar>

namespace platform::framework {

MainFrame::MainFrame(QWidget* parent) : QMainWindow(parent), m_pMdiArea(new QMdiArea(this))
{
    setCentralWidget(m_pMdiArea);
    connect(m_pMdiArea, &QMdiArea::subWindowActivated, this, [this](QMdiSubWindow* w) {
        OnChildActivated(dynamic_cast<ChildFrame*>(w));
    });
    OnCommand(ID_FILE_NEW, [] { Application::Current()->OnFileNew(); });
    OnCommand(ID_FILE_OPEN, [] { Application::Current()->OnFileOpen(); });
    OnCommand(ID_APP_EXIT, [this] { close(); });
    OnCommand(ID_FILE_CLOSE, [this] {
        if (ChildFrame* f = MDIGetActive())
            if (Document* d = f->GetActiveDocument())
                if (d->SaveModified())
                    d->OnCloseDocument();
    });
}

MainFrame::~MainFrame()
{
    // The area reports activation changes while Qt tears the children down; this object is
    // gone by then.
    disconnect(m_pMdiArea, nullptr, this, nullptr);
}

bool MainFrame::LoadFrame(unsigned resourceId)
{
    m_nResourceId = resourceId;
    if (!ResourceManager::Instance().Menu(resourceId))
        return false;
    ShowMenuOf(resourceId);
    return true;
}

void MainFrame::ShowMenuOf(unsigned resourceId)
{
    const MenuTemplate* menu = ResourceManager::Instance().Menu(resourceId);
    if (!menu)
        resourceId = m_nResourceId, menu = ResourceManager::Instance().Menu(resourceId);
    if (!menu || resourceId == m_nShownMenu)
        return;
    auto onCommand = [this](unsigned id) { RouteCommand(id); };
    auto it = m_menus.find(resourceId);
    if (it == m_menus.end()) {
        it = m_menus.emplace(resourceId, BuildMenuBar(*menu, this, onCommand)).first;
        for (QMenu* popup : it->second)
            connect(popup, &QMenu::aboutToShow, this, [this, popup] { UpdateMenuCommands(popup); });
        if (const AcceleratorTable* table = ResourceManager::Instance().Accelerators(resourceId))
            m_accels[resourceId] = BuildAccelerators(*table, this, [this](unsigned id) { RouteCommand(id); });
    }
    // Only the shown menu's accelerators are live.
    for (auto& [id, actions] : m_accels)
        for (QAction* a : actions)
            a->setEnabled(id == resourceId);
    menuBar()->clear();
    for (QMenu* popup : it->second)
        menuBar()->addMenu(popup);
    m_nShownMenu = resourceId;
}

ChildFrame* MainFrame::MDIGetActive() const
{
    return dynamic_cast<ChildFrame*>(m_pMdiArea->activeSubWindow());
}

bool MainFrame::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    if (ChildFrame* f = MDIGetActive(); f && f->OnCmdMsg(id, code, pUI))
        return true;
    if (DispatchOwn(id, code, pUI))
        return true;
    Application* app = Application::Current();
    return app && app->OnCmdMsg(id, code, pUI);
}

CmdUI MainFrame::RouteUpdate(unsigned id, QAction* action)
{
    CmdUI ui(id, action);
    if (auto* app = Application::Current())
        app->Guarded([&] { ui = UpdateCommand(*this, id, action); });
    else
        ui = UpdateCommand(*this, id, action);
    return ui;
}

bool MainFrame::RouteCommand(unsigned id)
{
    if (!RouteUpdate(id).m_bEnabled)
        return false;
    bool done = false;
    if (auto* app = Application::Current())
        app->Guarded([&] { done = ExecuteCommand(*this, id); });
    else
        done = ExecuteCommand(*this, id);
    return done;
}

void MainFrame::UpdateMenuCommands(QMenu* menu)
{
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            UpdateMenuCommands(sub);
            continue;
        }
        if (const unsigned id = CommandIdOf(a))
            ApplyCmdUI(RouteUpdate(id, a), *a);
    }
}

void MainFrame::UpdateToolBarCommands()
{
    for (QToolBar* bar : findChildren<QToolBar*>()) {
        if (!bar->isVisible())
            continue;
        for (QAction* a : bar->actions())
            if (const unsigned id = CommandIdOf(a))
                ApplyCmdUI(RouteUpdate(id, a), *a);
    }
}

void MainFrame::OnChildActivated(ChildFrame* frame)
{
    const DocTemplate* t = frame ? frame->GetDocTemplate() : nullptr;
    ShowMenuOf(t ? t->ResourceId() : m_nResourceId);
    OnUpdateFrameTitle();
}

void MainFrame::OnUpdateFrameTitle()
{
    ChildFrame* f = MDIGetActive();
    Document* d = f ? f->GetActiveDocument() : nullptr;
    if (d && !d->GetTitle().isEmpty())
        setWindowTitle(d->GetTitle() + QStringLiteral(" - ") + m_strTitle);
    else
        setWindowTitle(m_strTitle);
}

bool MainFrame::OnClose()
{
    if (auto* app = Application::Current()) {
        for (Document* d : app->OpenDocuments())
            if (!d->SaveModified())
                return false;
        app->CloseAllDocuments(false);
        app->PostQuitMessage(0);
    }
    return true;
}

void MainFrame::closeEvent(QCloseEvent* event)
{
    bool close = false;
    if (auto* app = Application::Current())
        app->Guarded([&] { close = OnClose(); });
    else
        close = OnClose();
    if (close)
        event->accept();
    else
        event->ignore();
}

bool MainFrame::event(QEvent* event)
{
    if (event->type() == MessageEvent::EventType())
        return DispatchMessageEventGuarded(event) || QMainWindow::event(event);
    return QMainWindow::event(event);
}

}  // namespace platform::framework
