#pragma once

#include "Ids.h"

#include <QString>

#include <functional>
#include <map>

class QAction;
class QEvent;

namespace platform::framework {

// The state a command's update handler sets for one user-interface item (menu entry, tool
// button). Routing fills it; the caller applies it to the item.
class CmdUI {
public:
    explicit CmdUI(unsigned id, QAction* action = nullptr) : m_nID(id), m_pAction(action) {}

    void Enable(bool on = true) { m_bEnabled = on; m_bEnableChanged = true; }
    void SetCheck(int check = 1) { m_nCheck = check; m_bCheckChanged = true; }  // 0 off, 1 on
    void SetRadio(bool on = true) { SetCheck(on ? 1 : 0); }
    void SetText(const QString& text) { m_strText = text; m_bTextChanged = true; }
    void ContinueRouting() { m_bContinueRouting = true; }  // let targets further on decide

    unsigned m_nID;                 // command id of the item
    QAction* m_pAction;             // the item, or null when routing is only asked
    bool m_bEnabled = false;        // result of Enable
    bool m_bEnableChanged = false;  // Enable was called
    int m_nCheck = 0;               // result of SetCheck
    bool m_bCheckChanged = false;   // SetCheck was called
    QString m_strText;              // result of SetText
    bool m_bTextChanged = false;    // SetText was called
    bool m_bContinueRouting = false;
};

// What a routed command message asks of a target.
enum class CmdCode {
    Command,  // carry the command out
    Update,   // run its update handler into the CmdUI
    Query,    // only tell whether a command handler exists
};

// Base of every object that takes part in command routing: views, documents, frames, dialogs
// and the application. Each keeps a map of command and update handlers by numeric id;
// OnCmdMsg looks at its own map and then, in derived classes, passes the message on along the
// routing chain (view -> document -> child frame -> main frame -> application).
class CommandTarget {
public:
    CommandTarget() = default;
    CommandTarget(const CommandTarget&) = delete;
    CommandTarget& operator=(const CommandTarget&) = delete;
    virtual ~CommandTarget() = default;

    // Routes one command message. Returns true when some target handled it.
    virtual bool OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI);

    // Delivers a private message (see Messages.h) to this target's message handlers.
    // Returns true when a handler took it; the handler's result is stored in the event.
    bool DispatchMessageEvent(QEvent* event);
    // The same under the application's exception guard, as the frames take their private
    // messages; without an application nothing is delivered.
    bool DispatchMessageEventGuarded(QEvent* event);

protected:
    void OnCommand(unsigned id, std::function<void()> handler);
    void OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned id)> handler);
    void OnUpdateCommand(unsigned id, std::function<void(CmdUI&)> handler);
    void OnUpdateCommandRange(unsigned first, unsigned last, std::function<void(CmdUI&)> handler);

    // A handler for a private message number; its return value is the message's result.
    void OnMessage(unsigned message, std::function<LRESULT(WPARAM, LPARAM)> handler);

    // Looks at this target's own handlers only.
    bool DispatchOwn(unsigned id, CmdCode code, CmdUI* pUI);
    // The routing of dialogs, property pages and sheets: their own handlers, then the
    // application for command ids 0x8000 to 0xEFFF.
    bool DispatchOwnThenApplication(unsigned id, CmdCode code, CmdUI* pUI);

private:
    struct Range {
        unsigned last;
        std::function<void(unsigned)> command;
        std::function<void(CmdUI&)> update;
    };
    const Range* FindCommand(unsigned id) const;
    const Range* FindUpdate(unsigned id) const;

    std::multimap<unsigned, Range> m_commands;  // first id -> handler over [first, last]
    std::multimap<unsigned, Range> m_updates;   // first id -> update handler over [first, last]
    std::map<unsigned, std::function<LRESULT(WPARAM, LPARAM)>> m_messages;  // message -> handler
};

// Runs a command through a routing chain that starts at `first`: true when handled.
bool ExecuteCommand(CommandTarget& first, unsigned id);

// Updates one item through a routing chain: an update handler decides when one exists;
// otherwise the item is enabled exactly when some target has a command handler for it.
// Returns the resulting state.
CmdUI UpdateCommand(CommandTarget& first, unsigned id, QAction* action = nullptr);

// Applies an update result to a QAction (enabled, checked, text).
void ApplyCmdUI(const CmdUI& ui, QAction& action);

}  // namespace platform::framework
