// Measures the event loop: a short timer that records the longest gap between its ticks (a
// stall of the windows' thread), for the window tests and the window benchmark.
#pragma once

#include <QElapsedTimer>
#include <QTimer>
#include <algorithm>
#include <functional>

namespace zefo::ui {

class StallProbe {
 public:
  explicit StallProbe(int interval_ms = 2) {
    QObject::connect(&timer_, &QTimer::timeout, [this] {
      const qint64 now = clock_.elapsed();
      longest_ = std::max(longest_, now - last_);
      last_ = now;
      if (on_tick) on_tick();
    });
    clock_.start();
    timer_.start(interval_ms);
  }
  qint64 longest_ms() const { return longest_; }
  std::function<void()> on_tick;  // runs at every tick

 private:
  QElapsedTimer clock_;
  QTimer timer_;
  qint64 last_ = 0, longest_ = 0;
};

}  // namespace zefo::ui
