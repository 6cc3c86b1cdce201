/*
 * Builds menus and accelerator actions from the sample resource bundle and checks their structure,
 * state and ownership. Command ids travel from the resource template into the actions, and
 * triggering an action or pressing its key passes the id to a callback that records it. The tests
 * then compare the recorded ids, in order, with the expected ones.
 */
#include "platform/framework/LanguageBundle.h"
#include "platform/framework/MenuBuilder.h"
#include "platform/framework/ResourceManager.h"

#include <gtest/gtest.h>

#include <QAction>
#include <QMainWindow>
#include <QMenu>
#include <QTest>

using namespace platform::framework;

namespace {

// Loads the sample bundle into the shared ResourceManager on each call, so a test does not depend
// on another having run first. The reference points at a menu obtained from the manager, not at a
// copy made here.
const MenuTemplate& SampleMenu()
{
    EXPECT_EQ(ResourceManager::Instance().LoadLanguageBundle(0, QStringLiteral(KES_SAMPLE_RESOURCE_DIR)), 0);
    return *ResourceManager::Instance().Menu(2);
}

}  // namespace

TEST(MenuBuilder, BuildsPopupsWithCommandIdsMnemonicsAndFlags)
{
    QWidget owner;
    const MenuTemplate& tmpl = SampleMenu();
    std::vector<unsigned> fired;
    // The callback holds a reference to fired, so that vector must outlive every trigger of these
    // actions.
    const std::vector<QMenu*> bar = BuildMenuBar(tmpl, &owner, [&](unsigned id) { fired.push_back(id); });
    ASSERT_EQ(bar.size(), 2u);
    EXPECT_EQ(bar[0]->title(), QStringLiteral("&Edit"));
    EXPECT_EQ(bar[1]->title(), QStringLiteral("&Window"));
    EXPECT_EQ(bar[0]->parent(), &owner);

    const QList<QAction*> edit = bar[0]->actions();
    ASSERT_EQ(edit.size(), 3);
    EXPECT_EQ(edit[0]->text(), QStringLiteral("&Copy\tCtrl+C"));  // mnemonic and shown shortcut kept
    EXPECT_EQ(CommandIdOf(edit[0]), 57634u);
    EXPECT_TRUE(edit[0]->shortcut().isEmpty());  // the key belongs to the accelerator table
    EXPECT_TRUE(edit[1]->isSeparator());
    EXPECT_EQ(CommandIdOf(edit[1]), 0u);
    ASSERT_TRUE(edit[2]->menu());
    EXPECT_EQ(CommandIdOf(edit[2]), 0u);

    // Both ids sit below the submenu at index 2, so the search has to descend into submenus.
    QAction* byName = FindCommandAction(bar[0], 30001);
    QAction* byDate = FindCommandAction(bar[0], 30002);
    ASSERT_TRUE(byName && byDate);
    EXPECT_EQ(byName->text(), QStringLiteral("By &Name"));
    EXPECT_TRUE(byName->isCheckable() && byName->isChecked());
    EXPECT_FALSE(byDate->isEnabled());
    // This id belongs to the second popup; a search covers just the popup it is given.
    EXPECT_FALSE(FindCommandAction(bar[0], 57651));

    edit[0]->trigger();
    byName->trigger();
    FindCommandAction(bar[1], 57651)->trigger();
    EXPECT_EQ(fired, (std::vector<unsigned>{57634, 30001, 57651}));

    // A context menu is one popup of a menu.
    QMenu* popup = BuildPopupMenu(tmpl, 1, &owner);
    ASSERT_TRUE(popup);
    EXPECT_EQ(CommandIdOf(popup->actions().value(0)), 57651u);
    // The template has two popups, indexes 0 and 1, so index 2 yields null.
    EXPECT_FALSE(BuildPopupMenu(tmpl, 2, &owner));
}

TEST(MenuBuilder, AcceleratorKeysFireTheirCommandIds)
{
    SampleMenu();
    const AcceleratorTable* table = ResourceManager::Instance().Accelerators(2);
    ASSERT_TRUE(table);
    QMainWindow window;
    std::vector<unsigned> fired;
    const std::vector<QAction*> keys = BuildAccelerators(*table, &window, [&](unsigned id) { fired.push_back(id); });
    ASSERT_EQ(keys.size(), 2u);
    // 0x7531 is 30001, the id that the "By &Name" menu item carries.
    EXPECT_EQ(CommandIdOf(keys[1]), 0x7531u);
    EXPECT_EQ(keys[1]->parent(), &window);

    window.show();
    window.activateWindow();
    // Qt matches window shortcuts against the active window, so the keys must wait for activation.
    ASSERT_TRUE(QTest::qWaitForWindowActive(&window));
    QTest::keyClick(&window, Qt::Key_C, Qt::ControlModifier);
    QTest::keyClick(&window, Qt::Key_F5, Qt::ShiftModifier);
    QTest::keyClick(&window, Qt::Key_F5);  // not in the table
    EXPECT_EQ(fired, (std::vector<unsigned>{57634, 0x7531}));
}
