// The scanner's "Scan History" sub-page: the recorded scans, newest first, and the
// detections of the one chosen, with the action taken on each.
#pragma once

#include <QWidget>
#include <functional>

#include "history/scan_history.h"

class QLabel;
class QTreeWidget;

namespace zefo::ui {

class ScanHistoryView : public QWidget {
 public:
  explicit ScanHistoryView(QWidget* parent = nullptr);
  // Where the scans are read; none (or a function giving none): the view says so.
  void SetSource(std::function<ScanHistory*()> source) { source_ = std::move(source); }
  // Reads the scans again, keeping the chosen one when it is still there.
  void Reload();

 private:
  void ShowScan(int64_t id);

  std::function<ScanHistory*()> source_;
  QLabel* status_;
  QTreeWidget *scans_, *detections_;
};

// "16 Dec 2026 11:33" in local time, for a Unix time in milliseconds.
QString HistoryTime(int64_t unix_ms);

}  // namespace zefo::ui
