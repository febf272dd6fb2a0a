// The tray and the switches of real-time protection as the program keeps them: the tray icon
// (added with the program's tooltip as the main window loads, added again after a minimise),
// its menu and the menu's check marks, real-time protection's switch, the scan service's
// on-access protection, and what that protection found.
//
// It promises: it is the ProtectionUi the program and its settings page draw the tray
// through; every call passes to the desktop's tray, the check marks ("mnEP", "mnROS") kept
// as last set, so that a menu click acts on the mark the user saw. "Enable Protection" is
// checked while the scan service's on-access protection runs, whatever the switch and the
// settings say; it is unchecked again only when both are off. A file the service found gets
// its row in lvRTP, the protection window on top and a balloon. The rest of the program is
// reached only through ProtectionTrayEnvironment. Called on the windows' thread; the switch
// (protection_active) is an atomic that the scans and the folder watcher read on theirs.
#pragma once

#include <atomic>
#include <functional>
#include <string>

#include "app/desktop_hooks.h"
#include "app/menu_commands.h"
#include "platform/file_system.h"
#include "protect/tray_model.h"
#include "detection/detection_record.h"

namespace zefo {

struct ProtectionTrayEnvironment {
  FileSystem* fs = nullptr;
  std::function<void(const DetectionRecord& row)> list_detection;  // a row into lvRTP
  std::function<void()> show_main_window;        // restored and shown
  std::function<void()> show_about;              // the main window shown at its About page
  std::function<void()> show_protection_window;  // on top
  // The settings page's answers to the menu's switches (the mark before the click).
  std::function<void(bool checked)> switch_protection;
  std::function<void(bool checked)> run_on_startup;
  std::function<void()> exit;  // asks first
  // The program itself showed or hid a window.
  std::function<void()> windows_changed;
};

class ProtectionTray : public ProtectionUi {
 public:
  // desktop: the tray the user sees (never null).
  ProtectionTray(ProtectionUi* desktop, ProtectionTrayEnvironment env) : to_(desktop), env_(std::move(env)) {}

  // The icon as the main window loads, and again after the main window was minimised.
  void AddProgramIcon();
  void AddIconAfterMinimise();

  void ClickMenu(TrayCommand command);
  // A left double-click on the icon: the main window restored and shown.
  void DoubleClick() { env_.show_main_window(); }

  // Real-time protection's switch, as the settings page and the Home page set it.
  std::atomic<bool>& protection_active() { return protection_active_; }
  // Whether the scan service's on-access protection runs.
  void SetOnAccessActive(bool on);
  bool on_access_active() const { return on_access_active_; }
  // The settings were applied (they set the marks): the service's protection stays shown.
  void SettingsApplied();
  // The service's on-access protection found a file (a host path); denied: it was blocked.
  void OnAccessDetected(const std::string& host_path, const std::string& name, bool denied);

  const TrayView& marks() const { return marks_.view(); }

  // ProtectionUi, passed to the desktop's tray.
  void AddTrayIcon(const std::string& tooltip) override { to_->AddTrayIcon(tooltip); }
  void RemoveTrayIcon() override { to_->RemoveTrayIcon(); }
  void Balloon(const std::string& title, const std::string& text, MessageIcon icon) override {
    to_->Balloon(title, text, icon);
  }
  void ShowNotice(const std::string& message) override { to_->ShowNotice(message); }
  void SetMenuChecked(const std::string& item, bool checked) override {
    marks_.SetMenuChecked(item, checked);
    to_->SetMenuChecked(item, checked);
  }
  bool HasTray() const override { return to_->HasTray(); }

 private:
  ProtectionUi* const to_;
  ProtectionTrayEnvironment env_;
  TrayModel marks_;
  std::atomic<bool> protection_active_{false};
  bool on_access_active_ = false;
};

}  // namespace zefo
