#pragma once

#include "CommandTarget.h"

#include <QMainWindow>

#include <map>
#include <vector>

class QMdiArea;
class QMdiSubWindow;
class QMenu;

namespace platform::framework {

class ChildFrame;

// The main window: a multi-document area for the child frames, the menu bar of the active
// frame's template (or its own when no frame is open) and the routing of every command.
// Commands go to the active child frame (its view, then the view's document, then the
// frame), then to the main window, then to the application.
class MainFrame : public QMainWindow, public CommandTarget {
    Q_OBJECT
public:
    explicit MainFrame(QWidget* parent = nullptr);
    ~MainFrame() override;

    // Takes the menu and accelerators of the resource id; false when the menu is missing.
    bool LoadFrame(unsigned resourceId);
    unsigned ResourceId() const { return m_nResourceId; }

    QMdiArea* MdiArea() const { return m_pMdiArea; }
    ChildFrame* MDIGetActive() const;

    // Routes a command: true when some target carried it out. A disabled command (its update
    // handler says so, or nobody handles it) is not carried out.
    bool RouteCommand(unsigned id);
    CmdUI RouteUpdate(unsigned id, QAction* action = nullptr);
    // Refreshes the state of every command action of the given menu (called before it opens).
    void UpdateMenuCommands(QMenu* menu);
    // Refreshes the state of the tool-bar actions (called at idle time).
    void UpdateToolBarCommands();

    virtual void OnUpdateFrameTitle();  // "<document> - <application>" while a document is active
    QString m_strTitle;                 // the application title

    bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI) override;

protected:
    // Shows the menu of the given resource id (the active frame's template, or the frame's own).
    void ShowMenuOf(unsigned resourceId);
    virtual void OnChildActivated(ChildFrame* frame);

    // Window-manager close: the framework closes every document and ends the message loop.
    // Derived frames that must refuse or add steps override OnClose.
    virtual bool OnClose();
    void closeEvent(QCloseEvent* event) override;
    bool event(QEvent* event) override;

private:
    QMdiArea* m_pMdiArea;                          // central widget, owned by Qt
    unsigned m_nResourceId = 0;                    // own menu and accelerator id
    unsigned m_nShownMenu = 0;                     // id whose menu the bar shows now
    std::map<unsigned, std::vector<QMenu*>> m_menus;  // built menu bars by id, owned by Qt
    std::map<unsigned, std::vector<QAction*>> m_accels;  // accelerator actions by id, owned by Qt
};

}  // namespace platform::framework
