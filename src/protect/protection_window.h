// frRTP, the protection window: the list of what real-time protection found (lvRTP) with its
// buttons and its menu (mnlvRTP), shown above all windows when a folder scan leaves rows; and
// the tray menu (mnFile) it carries. Fixes go through the detection lists' fix actions.
#pragma once

#include <mutex>
#include <string>

#include "remedy/fix_actions.h"
#include "scan/list_menus.h"
#include "scan/result_list.h"

namespace zefo {

constexpr char kProtectionCaption[] = "ZEFO - Real Time Protection -";
constexpr int kProtectionWidthTwips = 9120, kProtectionHeightTwips = 4200;

struct ProtectionWindowView {
  bool shown = false;
  bool topmost = false;
  bool minimised = false;
};

// The list menu of lvRTP and the tray menu, with their control names.
const MenuItem& ProtectionListMenu();
const MenuItem& TrayMenu();

// The protection window's buttons ("Delete All", "Quarantine All", "Close") and the items of
// the lvRTP menu: Fix All (Delete, Quarantine), Fix Checked (Delete, Quarantine), Ignore All,
// Ignore Checked.
enum class ProtectionCommand {
  kDeleteAll,
  kQuarantineAll,
  kClose,
  kMenuDeleteAll,
  kMenuQuarantineAll,
  kDeleteChecked,
  kQuarantineChecked,
  kIgnoreAll,
  kIgnoreChecked,
};

class ProtectionWindow {
 public:
  ProtectionWindow(ResultList* rtp, FixEnvironment fix) : rtp_(rtp), fix_(std::move(fix)) {}

  ProtectionWindowView view() const;
  // What a folder scan that leaves rows does: restored, shown, topmost.
  void ShowOnTop();
  // "Delete All", "Quarantine All", "Close" and the lvRTP menu items.
  void ClickDeleteAll();
  void ClickQuarantineAll();
  void ClickClose();  // empties lvRTP, hides the window, not topmost
  void Command(ProtectionCommand command);

 private:
  void Fix(FixScope scope, FixMode mode, bool then_close);

  ResultList* rtp_;
  FixEnvironment fix_;
  mutable std::mutex mu_;
  ProtectionWindowView view_;
};

}  // namespace zefo
