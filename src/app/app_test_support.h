// Test doubles of the application's tests: scripted message answers and a recording tray.
#pragma once

#include <deque>
#include <string>
#include <vector>

#include "app/desktop_hooks.h"
#include "core/message_sink.h"
#include "core/testing/scripted_messages.h"
#include "protect/tray_model.h"

namespace zefo {

// Records every call and keeps the tray as the platform would (refused adds and all).
class RecordingProtectionUi : public ProtectionUi {
 public:
  // Each call is first recorded as text, then forwarded to the TrayModel. Tests can then check
  // both the call order and the tray state that results.
  void AddTrayIcon(const std::string& tooltip) override {
    calls.push_back("add: " + tooltip);
    tray.AddIcon(tooltip);
  }
  void RemoveTrayIcon() override {
    calls.push_back("remove");
    tray.RemoveIcon();
  }
  void Balloon(const std::string& title, const std::string& text, MessageIcon icon) override {
    calls.push_back("balloon: " + title + ": " + text);
    tray.Balloon(title, text, icon);
  }
  // Recorded only; the tray model is not involved.
  void ShowNotice(const std::string& message) override { calls.push_back("notice: " + message); }
  void SetMenuChecked(const std::string& item, bool checked) override {
    // For example, SetMenuChecked("mnEP", true) records "mnEP checked".
    calls.push_back(item + (checked ? " checked" : " unchecked"));
    tray.SetMenuChecked(item, checked);
  }
  TrayModel tray;
  // A linear search for an exact text; "add: x" matches only a call recorded with that very
  // tooltip.
  bool Saw(const std::string& call) const {
    for (const std::string& c : calls) {
      if (c == call) return true;
    }
    return false;
  }
  std::vector<std::string> calls;
};

// Records only, as "run on", "run off", "register" or "unregister", in call order.
class RecordingShellIntegration : public ShellIntegration {
 public:
  void SetRunAtStartup(bool on) override { calls.push_back(on ? "run on" : "run off"); }
  void RegisterContextMenu() override { calls.push_back("register"); }
  void UnregisterContextMenu() override { calls.push_back("unregister"); }
  std::vector<std::string> calls;
};

}  // namespace zefo
