// The Setting page's "Scheduled Scans" box: the user's scheduled scans, a dialog that adds
// one (every day or one day of the week, a time, a Quick Scan, a Full Scan or a folder), and
// Remove. What a schedule becomes (systemd user timers) is the hooks' business.
#pragma once

#include <QGroupBox>
#include <functional>
#include <string>
#include <vector>

#include "history/schedules.h"

class QListWidget;
class QPushButton;

namespace zefo::ui {

struct ScheduleHooks {
  std::function<std::vector<Schedule>()> list;
  // False with *error saying why the schedule could not be made.
  std::function<bool(const Schedule& s, std::string* error)> add;
  std::function<bool(int id)> remove;
  bool available() const { return list && add && remove; }
};

class ScheduleBox : public QGroupBox {
 public:
  explicit ScheduleBox(QWidget* parent = nullptr);
  void SetHooks(ScheduleHooks hooks);
  // Reads the schedules again.
  void Reload();

 private:
  void AddFromDialog();

  ScheduleHooks hooks_;
  std::vector<Schedule> shown_;
  QListWidget* list_;
  QPushButton *add_, *remove_;
};

}  // namespace zefo::ui
