#include "MenuBuilder.h"

#include "LanguageBundle.h"

#include <QAction>
#include <QMenu>
#include <QWidget>

namespace platform::framework {

namespace {
constexpr char kCommandIdProperty[] = "kesCommandId";

void FillMenu(QMenu* menu, const std::vector<MenuItem>& items, const CommandCallback& onCommand)
{
    for (const MenuItem& item : items) {
        if (item.separator) {
            menu->addSeparator();
            continue;
        }
        if (item.IsPopup()) {
            QMenu* sub = menu->addMenu(item.text);
            FillMenu(sub, item.children, onCommand);
            continue;
        }
        QAction* action = menu->addAction(item.text);
        SetCommandId(action, item.id);
        if (item.checked) {
            action->setCheckable(true);
            action->setChecked(true);
        }
        if (item.disabled)
            action->setEnabled(false);
        if (onCommand)
            QObject::connect(action, &QAction::triggered, action, [onCommand, id = item.id] { onCommand(id); });
    }
}
}  // namespace

unsigned CommandIdOf(const QAction* action)
{
    return action ? action->property(kCommandIdProperty).toUInt() : 0;
}

void SetCommandId(QAction* action, unsigned id)
{
    if (action)
        action->setProperty(kCommandIdProperty, id);
}

QMenu* BuildMenu(const MenuItem& popup, QWidget* parent, const CommandCallback& onCommand)
{
    auto* menu = new QMenu(popup.text, parent);
    FillMenu(menu, popup.children, onCommand);
    return menu;
}

std::vector<QMenu*> BuildMenuBar(const MenuTemplate& menu, QWidget* parent, const CommandCallback& onCommand)
{
    std::vector<QMenu*> popups;
    for (const MenuItem& item : menu.items)
        if (item.IsPopup())
            popups.push_back(BuildMenu(item, parent, onCommand));
    return popups;
}

QMenu* BuildPopupMenu(const MenuTemplate& menu, int index, QWidget* parent, const CommandCallback& onCommand)
{
    if (index < 0 || static_cast<size_t>(index) >= menu.items.size() || !menu.items[index].IsPopup())
        return nullptr;
    return BuildMenu(menu.items[index], parent, onCommand);
}

QAction* FindCommandAction(const QMenu* menu, unsigned id)
{
    if (!menu)
        return nullptr;
    for (QAction* a : menu->actions()) {
        if (QMenu* sub = a->menu()) {
            if (QAction* found = FindCommandAction(sub, id))
                return found;
        } else if (CommandIdOf(a) == id) {
            return a;
        }
    }
    return nullptr;
}

std::vector<QAction*> BuildAccelerators(const AcceleratorTable& table, QWidget* owner, const CommandCallback& onCommand)
{
    std::vector<QAction*> actions;
    for (const Accelerator& entry : table.entries) {
        auto* action = new QAction(owner);
        action->setShortcut(entry.key);
        action->setShortcutContext(Qt::WindowShortcut);
        SetCommandId(action, entry.command);
        if (onCommand)
            QObject::connect(action, &QAction::triggered, action, [onCommand, id = entry.command] { onCommand(id); });
        owner->addAction(action);
        actions.push_back(action);
    }
    return actions;
}

}  // namespace platform::framework
