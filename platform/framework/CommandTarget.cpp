/*
 * Finds and runs the handler for a routed command, an update request or a private message.
 * Registration fills three maps; DispatchOwn searches the two command maps of a single target, and
 * OnCmdMsg builds the route on top of it. ExecuteCommand and UpdateCommand start such a route from
 * outside, and ApplyCmdUI carries the resulting state to a QAction.
 */
#include "CommandTarget.h"

#include "Application.h"
#include "Messages.h"

#include <QAction>

namespace platform::framework {

bool CommandTarget::OnCmdMsg(unsigned id, CmdCode code, CmdUI* pUI)
{
    return DispatchOwn(id, code, pUI);
}

bool CommandTarget::DispatchOwnThenApplication(unsigned id, CmdCode code, CmdUI* pUI)
{
    if (DispatchOwn(id, code, pUI))
        return true;
    if (id < 0x8000 || id >= 0xF000)
        return false;
    Application* app = Application::Current();
    return app && app->OnCmdMsg(id, code, pUI);
}

void CommandTarget::OnCommand(unsigned id, std::function<void()> handler)
{
    // Earlier entries for the same id stay in the multimap and are found first, so a later
    // registration does not replace them.
    m_commands.emplace(id, Range{id, [h = std::move(handler)](unsigned) { h(); }, {}});
}

void CommandTarget::OnCommandRange(unsigned first, unsigned last, std::function<void(unsigned)> handler)
{
    m_commands.emplace(first, Range{last, std::move(handler), {}});
}

void CommandTarget::OnUpdateCommand(unsigned id, std::function<void(CmdUI&)> handler)
{
    m_updates.emplace(id, Range{id, {}, std::move(handler)});
}

void CommandTarget::OnUpdateCommandRange(unsigned first, unsigned last, std::function<void(CmdUI&)> handler)
{
    m_updates.emplace(first, Range{last, {}, std::move(handler)});
}

void CommandTarget::OnMessage(unsigned message, std::function<LRESULT(WPARAM, LPARAM)> handler)
{
    // Unlike commands, a second registration for the same message replaces the first.
    m_messages[message] = std::move(handler);
}

bool CommandTarget::DispatchMessageEventGuarded(QEvent* event)
{
    // Stays false when the handler throws, so the caller sees the event as not taken.
    bool taken = false;
    if (auto* app = Application::Current())
        app->Guarded([&] { taken = DispatchMessageEvent(event); });
    return taken;
}

bool CommandTarget::DispatchMessageEvent(QEvent* event)
{
    if (!event || event->type() != MessageEvent::EventType())
        return false;
    auto* m = static_cast<MessageEvent*>(event);
    const auto it = m_messages.find(m->m_message);
    if (it == m_messages.end())
        return false;
    m->m_result = it->second(m->m_wParam, m->m_lParam);
    m->m_bHandled = true;
    return true;
}

namespace {
// The map is sorted by first id, so of two overlapping ranges the one with the lower start is
// found: with 100-200 and 150-150 registered, id 150 gets 100-200. Registration order decides only
// between equal starts.
template <class Map>
const auto* FindIn(const Map& map, unsigned id)
{
    // Ranges are few; the first registered range that covers the id wins.
    for (auto it = map.begin(); it != map.end() && it->first <= id; ++it) {
        if (id <= it->second.last)
            return &it->second;
    }
    return static_cast<const typename Map::mapped_type*>(nullptr);
}
}  // namespace

const CommandTarget::Range* CommandTarget::FindCommand(unsigned id) const { return FindIn(m_commands, id); }
const CommandTarget::Range* CommandTarget::FindUpdate(unsigned id) const { return FindIn(m_updates, id); }

bool CommandTarget::DispatchOwn(unsigned id, CmdCode code, CmdUI* pUI)
{
    switch (code) {
    case CmdCode::Command:
        if (const Range* r = FindCommand(id)) {
            r->command(id);
            return true;
        }
        return false;
    case CmdCode::Query:
        return FindCommand(id) != nullptr;
    case CmdCode::Update:
        if (const Range* r = FindUpdate(id); r && pUI) {
            // Cleared before each handler, so a request made by an earlier target on the route
            // does not carry over to this one.
            pUI->m_bContinueRouting = false;
            r->update(*pUI);
            return !pUI->m_bContinueRouting;
        }
        return false;
    }
    return false;
}

bool ExecuteCommand(CommandTarget& first, unsigned id)
{
    return first.OnCmdMsg(id, CmdCode::Command, nullptr);
}

CmdUI UpdateCommand(CommandTarget& first, unsigned id, QAction* action)
{
    CmdUI ui(id, action);
    if (first.OnCmdMsg(id, CmdCode::Update, &ui))
        return ui;
    // No update handler: the item is available exactly when a command handler exists.
    const bool handled = first.OnCmdMsg(id, CmdCode::Query, nullptr);
    // A handler that called Enable and then ContinueRouting keeps its choice; the query result
    // only fills the gap.
    if (!ui.m_bEnableChanged)
        ui.Enable(handled);
    return ui;
}

void ApplyCmdUI(const CmdUI& ui, QAction& action)
{
    if (ui.m_bEnableChanged)
        action.setEnabled(ui.m_bEnabled);
    if (ui.m_bCheckChanged) {
        // A QAction shows a check mark only while it is checkable, so this comes first.
        action.setCheckable(true);
        action.setChecked(ui.m_nCheck != 0);
    }
    if (ui.m_bTextChanged)
        action.setText(ui.m_strText);
}

}  // namespace platform::framework
