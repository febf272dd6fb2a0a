// Removable-disk detection: the drive letters C to U polled every 4 seconds (tmFD) while the
// "Auto Scan FlashDisk" option is applied; a removable drive above the highest one seen last
// time is new: a balloon, the pending target of the next Custom Scan, the main window shown.
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"

namespace zefo {

constexpr int kRemovablePollMs = 4000;

class RemovableDiskPoll {
 public:
  explicit RemovableDiskPoll(FileSystem* fs) : fs_(fs) {}

  // C to U in order: the first removable letter above the last one seen becomes the last
  // one seen and is returned; without one, the last one seen becomes the highest removable
  // letter (0 when none) and 0 is returned.
  char FindNewRemovableDrive();
  char last_letter() const { return last_; }

 private:
  FileSystem* fs_;
  char last_ = 0;
};

struct RemovableTickEnvironment {
  std::function<bool()> scan_running;
  bool context_menu_mode = false;
  std::function<void(const std::string& title, const std::string& text)> balloon;  // information icon
  std::function<void(const std::string& root)> set_pending_target;
  std::function<void()> show_main_window;
};

// One tick of tmFD. timer_on is switched off during a scan and in the context-menu start
// (it stays off until the settings are applied again). Returns the new root ("E:\"), or "".
std::string RemovableDiskTick(RemovableDiskPoll& poll, bool* timer_on, const RemovableTickEnvironment& env);

}  // namespace zefo
