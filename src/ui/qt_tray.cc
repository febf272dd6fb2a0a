/*
 * Puts the TrayModel's state on the desktop tray. Each ProtectionUi request is carried to the GUI
 * thread by OnGui, applied to model_ and then drawn by Draw. Draw sets the tooltip, the icon's
 * visibility and the menu's check marks from the model's view. Balloons and notices go to windows
 * the tray owns and draws itself. Menu clicks and icon activations are passed on through on_menu
 * and on_open.
 */
#include "ui/qt_tray.h"

#include <QCoreApplication>
#include <QThread>

#include "protect/protection_window.h"
#include "ui/pages.h"
#include "ui/theme.h"

namespace zefo::ui {

QtTray::QtTray() : notice_(std::make_unique<NoticeWindow>()), balloon_(std::make_unique<BalloonWindow>()) {
  icon_.setIcon(Picture("logo"));
  // on_menu is read when a click happens, so it may be set after construction.
  AddMenuItems(&menu_, TrayMenu().items, [this](const std::string& control) {
    if (on_menu) on_menu(control);
  });
  for (QAction* a : menu_.actions()) {
    // Only mnROS and mnEP can carry check marks; Draw sets their state from the view.
    if (a->objectName() == "mnROS" || a->objectName() == "mnEP") a->setCheckable(true);
    if (a->objectName() == "mnOP") {
      QFont f = a->font();
      f.setBold(true);  // the default item
      a->setFont(f);
    }
  }
  icon_.setContextMenu(&menu_);
  connect(&icon_, &QSystemTrayIcon::activated, this, &QtTray::Activated);
}

void QtTray::Activated(QSystemTrayIcon::ActivationReason reason) {
  const bool opens = reason == QSystemTrayIcon::DoubleClick || reason == QSystemTrayIcon::Trigger;
  if (opens && on_open) on_open();
}

// Hiding the icon before destruction takes it off the tray at once.
QtTray::~QtTray() { icon_.hide(); }

void QtTray::OnGui(std::function<void()> work) {
  QCoreApplication* app = QCoreApplication::instance();
  // With no application, or when already on its thread, the work runs right away. Otherwise it is
  // queued to this object's thread, and the caller returns without waiting.
  if (!app || QThread::currentThread() == app->thread()) {
    work();
  } else {
    QMetaObject::invokeMethod(this, [work = std::move(work)] { work(); }, Qt::QueuedConnection);
  }
}

void QtTray::Draw() {
  const TrayView& v = model_.view();
  // The note becomes a second tooltip line: a tooltip "Protected" with note "X" gives
  // "Protected\nX".
  const QString tooltip = QString::fromStdString(note_.empty() ? v.tooltip : v.tooltip + "\n" + note_);
  // The tooltip is set only when it differs, so a redraw does not touch the tray needlessly.
  if (icon_.toolTip() != tooltip) icon_.setToolTip(tooltip);
  icon_.setVisible(v.shown);
  for (QAction* a : menu_.actions()) {
    if (a->objectName() == "mnROS") a->setChecked(v.mnROS);
    if (a->objectName() == "mnEP") a->setChecked(v.mnEP);
  }
}

void QtTray::AddTrayIcon(const std::string& tooltip) {
  OnGui([this, tooltip] {
    model_.AddIcon(tooltip);
    Draw();
  });
}

void QtTray::RemoveTrayIcon() {
  OnGui([this] {
    model_.RemoveIcon();
    Draw();
  });
}

void QtTray::Balloon(const std::string& title, const std::string& text, MessageIcon icon) {
  OnGui([this, title, text, icon] {
    // The model decides whether the balloon is shown; when it declines, nothing is drawn.
    if (!model_.Balloon(title, text, icon)) return;
    balloon_->ShowBalloon(title, text, icon);
  });
}

void QtTray::SetNote(const std::string& note) {
  OnGui([this, note] {
    // An unchanged note skips the redraw.
    if (note == note_) return;
    note_ = note;
    Draw();
  });
}

void QtTray::ShowNotice(const std::string& message) {
  OnGui([this, message] { notice_->ShowNotice(message); });
}

void QtTray::SetMenuChecked(const std::string& item, bool checked) {
  OnGui([this, item, checked] {
    model_.SetMenuChecked(item, checked);
    Draw();
  });
}

}  // namespace zefo::ui
