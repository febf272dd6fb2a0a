/*
 * Forwards the tray's icon and menu to the desktop and the environment. Clicks pass on the mark
 * last set, and the Enable Protection mark is held while on-access runs. Each on-access find
 * becomes a list row, the protection window on top and a balloon.
 */
#include "app/protection_tray.h"

#include <memory>

#include "protect/protection_window.h"

namespace zefo {

void ProtectionTray::AddProgramIcon() { AddTrayIcon("zefoRT-Protection, ZEFO Antivirus Plus v2.3"); }

void ProtectionTray::AddIconAfterMinimise() {
  RemoveTrayIcon();
  AddTrayIcon("zefoRT-Protection, ZEFO Antivirus Plus 2015 v2.3");
}

void ProtectionTray::ClickMenu(TrayCommand command) {
  switch (command) {
    case TrayCommand::kOpen:
      env_.show_main_window();
      env_.windows_changed();
      break;
    // The mark from before the click is passed, so the callee decides the new state from what the
    // user saw.
    case TrayCommand::kRunOnStartUp: env_.run_on_startup(marks().mnROS); break;
    case TrayCommand::kEnableProtection: env_.switch_protection(marks().mnEP); break;
    case TrayCommand::kAbout:
      env_.show_about();
      env_.windows_changed();
      break;
    case TrayCommand::kExit: env_.exit(); break;
  }
}

void ProtectionTray::SetOnAccessActive(bool on) {
  on_access_active_ = on;
  // With the switch on, a stop leaves mnEP as it is.
  if (on) SetMenuChecked("mnEP", true);
  else if (!protection_active_) SetMenuChecked("mnEP", false);
}

void ProtectionTray::SettingsApplied() {
  if (on_access_active_) SetMenuChecked("mnEP", true);
}

void ProtectionTray::OnAccessDetected(const std::string& host_path, const std::string& name, bool denied) {
  DetectionRecord row;
  row.name = name;
  row.path = env_.fs->ToMachinePath(host_path);
  // An empty machine path falls back to the host path, so the row still names the file; the size
  // stays 0 when the open fails.
  if (row.path.empty()) row.path = host_path;
  std::unique_ptr<File> file;
  int64_t size = 0;  // 0 when it cannot be told
  if (env_.fs->OpenFile(row.path, Access::kRead, Disposition::kOpenExisting, &file).ok() && file->Size() >= 0) {
    size = file->Size();
  }
  row.size = std::to_string(size);
  env_.list_detection(row);
  env_.show_protection_window();
  Balloon(kProtectionCaption, name + (denied ? " blocked: " : " found: ") + host_path, MessageIcon::kWarning);
  env_.windows_changed();
}

}  // namespace zefo
