// What the application asks of the desktop beyond files: the autostart entry and the
// file-manager context menu, and the tray with its balloons and the sliding protection
// notice. The windows implement the tray and the notice; the shell integration plugs in
// with the registry. The null implementations below do nothing.
#pragma once

#include <string>

#include "core/message_sink.h"
#include "core/shell_integration.h"

namespace zefo {


// The tray icon, its menu's check marks, its balloons and the notice window, as the
// protection window drives them.
class ProtectionUi {
 public:
  virtual ~ProtectionUi() = default;
  // Adds the tray icon with this tooltip; refused (the icon keeps its tooltip) when shown.
  virtual void AddTrayIcon(const std::string& tooltip) = 0;
  virtual void RemoveTrayIcon() = 0;
  virtual void Balloon(const std::string& title, const std::string& text, MessageIcon icon) = 0;
  // Shows the sliding notice at the screen's corner, then sets its message; an empty
  // message leaves the one it shows (its design text "Real Time Protection is OFF", or what
  // a notice still open says).
  virtual void ShowNotice(const std::string& message) = 0;
  // Tray menu check marks: "mnEP" (Enable Protection), "mnROS" (Run on Start-Up).
  virtual void SetMenuChecked(const std::string& item, bool checked) = 0;
  // Whether the desktop has a tray to keep the program in while its window is closed.
  virtual bool HasTray() const { return true; }
};

class NullShellIntegration : public ShellIntegration {
 public:
  void SetRunAtStartup(bool) override {}
  void RegisterContextMenu() override {}
  void UnregisterContextMenu() override {}
};

class NullProtectionUi : public ProtectionUi {
 public:
  void AddTrayIcon(const std::string&) override {}
  void RemoveTrayIcon() override {}
  void Balloon(const std::string&, const std::string&, MessageIcon) override {}
  void ShowNotice(const std::string&) override {}
  void SetMenuChecked(const std::string&, bool) override {}
};

}  // namespace zefo
