#pragma once

#include <functional>
#include <vector>

class QAction;
class QMenu;
class QWidget;

namespace platform::framework {

struct AcceleratorTable;
struct MenuItem;
struct MenuTemplate;

// Receives the command id of a chosen menu item or a pressed accelerator key. The builders
// only report the id; routing it is the caller's business.
using CommandCallback = std::function<void(unsigned id)>;

// The command id a builder gave an action; 0 for separators, popups and foreign actions.
unsigned CommandIdOf(const QAction* action);
void SetCommandId(QAction* action, unsigned id);

// Builds one popup (and its sub-popups) as a QMenu owned by `parent`. Command items become
// actions carrying their command id, with the text as written (mnemonic and the shortcut text
// after a tab); "checked" items are checkable and checked, "disabled" ones disabled. When
// `onCommand` is set, triggering an item calls it with the item's id.
QMenu* BuildMenu(const MenuItem& popup, QWidget* parent, const CommandCallback& onCommand = {});

// Builds the top-level popups of a menu, in order: the menus of a menu bar.
std::vector<QMenu*> BuildMenuBar(const MenuTemplate& menu, QWidget* parent, const CommandCallback& onCommand = {});

// Builds the popup at `index` of a menu (context menus keep theirs at 0); null when absent.
QMenu* BuildPopupMenu(const MenuTemplate& menu, int index, QWidget* parent, const CommandCallback& onCommand = {});

// The first action below `menu` (sub-menus included) with the command id, or null.
QAction* FindCommandAction(const QMenu* menu, unsigned id);

// Makes one action per key of the table, added to `owner` and owned by it, live while the
// owner's window is active. Pressing a key calls `onCommand` with its command id.
std::vector<QAction*> BuildAccelerators(const AcceleratorTable& table, QWidget* owner, const CommandCallback& onCommand);

}  // namespace platform::framework
