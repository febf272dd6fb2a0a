/*
 * Checks that every runnable item of the quarantine, tray and protection menus has a command whose
 * control name leads back to it, and that each menu holds exactly the expected number of such
 * items.
 */
#include "app/menu_commands.h"

#include <gtest/gtest.h>

#include <vector>

#include "scan/list_layouts.h"
#include "scan/list_menus.h"

namespace zefo {
namespace {

// The leaves of a menu: the items that run something.
std::vector<std::string> Leaves(const MenuItem& menu) {
  std::vector<std::string> out;
  for (const MenuItem& item : menu.items) {
    if (item.separator()) continue;
    // A submenu's own name is no command: only items without children are kept, and their children
    // come in through the recursion below.
    if (item.items.empty()) out.push_back(item.name);
    for (const std::string& sub : Leaves(item)) out.push_back(sub);
  }
  return out;
}

template <typename Command>
void ExpectEveryItemRunsACommand(const MenuItem& menu, size_t commands) {
  const std::vector<std::string> leaves = Leaves(menu);
  for (const std::string& control : leaves) {
    Command c;
    ASSERT_TRUE(CommandOfControl(control, &c)) << control;
    EXPECT_EQ(ControlOf(c), control);
  }
  // The count catches an item added to or removed from a menu without its table row.
  EXPECT_EQ(leaves.size(), commands) << menu.name;
}

TEST(MenuCommandsTest, EveryMenuItemHasItsCommandAndBack) {
  ExpectEveryItemRunsACommand<QuarantineCommand>(*ListMenuOf(ListId::kQuar), 4);
  ExpectEveryItemRunsACommand<TrayCommand>(TrayMenu(), 5);
  // The protection window's menu; its three buttons are commands of their own.
  ExpectEveryItemRunsACommand<ProtectionCommand>(ProtectionListMenu(), 6);
  for (ProtectionCommand c : {ProtectionCommand::kDeleteAll, ProtectionCommand::kQuarantineAll, ProtectionCommand::kClose}) {
    ProtectionCommand back;
    ASSERT_TRUE(CommandOfControl(ControlOf(c), &back));
    EXPECT_EQ(back, c);
  }
  for (LockCommand c : {LockCommand::kLock, LockCommand::kUnlock}) {
    LockCommand back;
    ASSERT_TRUE(CommandOfControl(ControlOf(c), &back));
    EXPECT_EQ(back, c);
  }
  EXPECT_STREQ(ControlOf(LockCommand::kLock), "cLock");
  TrayCommand none;
  EXPECT_FALSE(CommandOfControl("mnFile", &none));  // the menu itself
  // Names match exactly, so a different case finds nothing.
  EXPECT_FALSE(CommandOfControl("mnop", &none));
}

}  // namespace
}  // namespace zefo
