// Runs one scan at a time on a thread of its own, so that the window keeps drawing and
// answering Stop, Pause and Skip while the walks run; finished() reaches the windows' thread
// when the scan has returned.
#pragma once

#include <QObject>
#include <atomic>
#include <functional>
#include <thread>

namespace zefo::ui {

class ScanWorker : public QObject {
  Q_OBJECT
 public:
  ~ScanWorker() override;
  // Starts the scan; false (and nothing started) while another one runs.
  bool Start(std::function<void()> scan);
  bool busy() const { return busy_; }
  // Waits for the running scan to return (the caller has stopped it).
  void Join();

 signals:
  void finished();

 private:
  std::thread thread_;
  std::atomic<bool> busy_{false};
};

}  // namespace zefo::ui
