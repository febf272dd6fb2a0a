// The tray: the desktop's status-notifier icon with the tray menu mnFile, its check marks,
// its balloons (drawn by the program, in its own colours, whatever tray the desktop has), and the sliding notice, kept by the tray rules of TrayModel. Requests from
// other threads are carried to the windows' thread.
#pragma once

#include <QMenu>
#include <QObject>
#include <QSystemTrayIcon>
#include <functional>
#include <memory>
#include <optional>

#include "app/desktop_hooks.h"
#include "protect/tray_model.h"
#include "ui/balloon_window.h"
#include "ui/notice_window.h"

namespace zefo::ui {

class QtTray : public QObject, public ProtectionUi {
 public:
  QtTray();
  ~QtTray() override;

  // The menu's items by control name, and what opens the main window: a left double-click
  // on the icon, or the single activation that status-notifier trays send for a click.
  std::function<void(const std::string& control)> on_menu;
  std::function<void()> on_open;

  // What the icon reports (the windows' tests call it too).
  void Activated(QSystemTrayIcon::ActivationReason reason);
  // Whether the desktop has a tray to show the icon in; tests may say.
  bool available() const { return available_.value_or(QSystemTrayIcon::isSystemTrayAvailable()); }
  void SetAvailableForTest(bool available) { available_ = available; }
  bool HasTray() const override { return available(); }

  void AddTrayIcon(const std::string& tooltip) override;
  void RemoveTrayIcon() override;
  void Balloon(const std::string& title, const std::string& text, MessageIcon icon) override;
  void ShowNotice(const std::string& message) override;
  void SetMenuChecked(const std::string& item, bool checked) override;
  // A second line of the tooltip: what really protects (empty: none).
  void SetNote(const std::string& note);
  QString tooltip() const { return icon_.toolTip(); }

  const TrayModel& model() const { return model_; }
  NoticeWindow& notice() { return *notice_; }
  BalloonWindow& balloon() { return *balloon_; }
  QMenu& menu() { return menu_; }

 private:
  void OnGui(std::function<void()> work);
  void Draw();

  TrayModel model_;
  QSystemTrayIcon icon_;
  QMenu menu_;
  std::unique_ptr<NoticeWindow> notice_;
  std::unique_ptr<BalloonWindow> balloon_;
  std::optional<bool> available_;
  std::string note_;
};

}  // namespace zefo::ui
