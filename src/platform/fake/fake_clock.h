// A Clock for tests: it shows the time it is set to and moves only when told.
#pragma once

#include <atomic>

#include "platform/clock.h"

namespace zefo {

class FakeClock : public Clock {
 public:
  explicit FakeClock(int64_t unix_ms = 0) : now_ms_(unix_ms) {}
  int64_t NowUnixMs() override { return now_ms_.load(); }
  void Set(int64_t unix_ms) { now_ms_.store(unix_ms); }
  void Advance(int64_t ms) { now_ms_.fetch_add(ms); }

 private:
  std::atomic<int64_t> now_ms_;
};

}  // namespace zefo
