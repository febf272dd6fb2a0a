/*
 * Polls drive letters for a new removable disk and turns one into a balloon, a pending scan target
 * and a shown main window.
 */
#include "protect/removable_disks.h"

namespace zefo {

char RemovableDiskPoll::FindNewRemovableDrive() {
  char highest = 0;
  for (char x = 'C'; x <= 'U'; ++x) {
    if (fs_->GetDriveType(std::string(1, x) + ":\\") != DriveType::kRemovable) continue;
    // The poll returns at the first new letter, so higher letters wait for later ticks. With E:
    // and F: present, E: comes first and F: follows on the next tick.
    if (x > last_) {
      last_ = x;
      return x;
    }
    highest = x;
  }
  // This is reached only when no letter was new.
  last_ = highest;
  return 0;
}

std::string RemovableDiskTick(RemovableDiskPoll& poll, bool* timer_on, const RemovableTickEnvironment& env) {
  if (!*timer_on) return "";
  // An empty scan_running counts as no scan running.
  if ((env.scan_running && env.scan_running()) || env.context_menu_mode) {
    *timer_on = false;
    return "";
  }
  const char x = poll.FindNewRemovableDrive();
  if (!x) return "";
  const std::string root = std::string(1, x) + ":\\";
  if (env.balloon) env.balloon("Information", "New Removeable Disk Detected");
  if (env.set_pending_target) env.set_pending_target(root);
  if (env.show_main_window) env.show_main_window();
  return root;
}

}  // namespace zefo
