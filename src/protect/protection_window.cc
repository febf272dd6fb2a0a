/*
 * Holds the two static menu trees and the protection window's state. The view flags sit under a
 * lock. Every command runs through FixResultList over lvRTP, and those that close afterwards empty
 * the list and hide the window.
 */
#include "protect/protection_window.h"

namespace zefo {

const MenuItem& ProtectionListMenu() {
  // The menu is built on first use and the same tree is returned to every caller.
  static const MenuItem menu{"mnlvRTP", "",
                             {{"mnFA", "Fix All Item[s]", {{"mnDel", "Delete", {}}, {"mnQuar", "Quarantine", {}}}},
                              {"mnFC", "Fix Checked Item[s]", {{"mnDelC", "Delete", {}}, {"mnQuarC", "Quarantine", {}}}},
                              {"", "-", {}},
                              {"mnIA", "Ignore All Item[s]", {}},
                              {"mnIC", "Ignore Checked Item[s]", {}}}};
  return menu;
}

const MenuItem& TrayMenu() {
  static const MenuItem menu{"mnFile", "",
                             {{"mnOP", "Open User Interfaces", {}},
                              {"", "-", {}},
                              {"mnROS", "Run on Start-Up", {}},
                              {"mnEP", "Enable Protection", {}},
                              {"", "-", {}},
                              {"mnAD", "About ", {}},
                              {"mnEA", "Exit Application", {}}}};
  return menu;
}

ProtectionWindowView ProtectionWindow::view() const {
  // The flags are copied under the lock, so a caller sees them all from one moment.
  std::lock_guard lock(mu_);
  return view_;
}

void ProtectionWindow::ShowOnTop() {
  std::lock_guard lock(mu_);
  view_.minimised = false;
  view_.shown = true;
  view_.topmost = true;
}

void ProtectionWindow::Fix(FixScope scope, FixMode mode, bool then_close) {
  FixResultList(scope, *rtp_, mode, fix_);
  // Closing clears lvRTP, so the All commands leave no rows even for a row whose fix failed.
  if (then_close) ClickClose();
}

void ProtectionWindow::ClickDeleteAll() { Fix(FixScope::kAllRows, FixMode::kDelete, true); }
void ProtectionWindow::ClickQuarantineAll() { Fix(FixScope::kAllRows, FixMode::kQuarantine, true); }

void ProtectionWindow::ClickClose() {
  // The list is cleared before mu_ is taken; mu_ guards only view_.
  rtp_->Clear();
  std::lock_guard lock(mu_);
  view_.shown = false;
  view_.topmost = false;
}

void ProtectionWindow::Command(ProtectionCommand command) {
  switch (command) {
    case ProtectionCommand::kDeleteAll:
    // The button and the menu item run the same code.
    case ProtectionCommand::kMenuDeleteAll: ClickDeleteAll(); break;
    case ProtectionCommand::kQuarantineAll:
    case ProtectionCommand::kMenuQuarantineAll: ClickQuarantineAll(); break;
    case ProtectionCommand::kClose: ClickClose(); break;
    // Fixing only the checked rows leaves the window open, with each row's new status showing.
    case ProtectionCommand::kDeleteChecked: Fix(FixScope::kCheckedRows, FixMode::kDelete, false); break;
    case ProtectionCommand::kQuarantineChecked: Fix(FixScope::kCheckedRows, FixMode::kQuarantine, false); break;
    // Ignore All empties the rows in FixResultList, then ClickClose clears the empty list and
    // hides the window. Ignore Checked removes only the checked rows and keeps the window open.
    case ProtectionCommand::kIgnoreAll: Fix(FixScope::kClearRows, FixMode::kIgnore, true); break;
    case ProtectionCommand::kIgnoreChecked: Fix(FixScope::kRemoveCheckedRows, FixMode::kIgnore, false); break;
  }
}

}  // namespace zefo
