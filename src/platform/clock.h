// The clock half of the platform layer: the wall-clock time the engine records (the scan
// history's start and end, the day a clean file was last seen). Implementations are
// thread-safe.
#pragma once

#include <cstdint>

namespace zefo {

class Clock {
 public:
  virtual ~Clock() = default;
  // Milliseconds since 1970-01-01 00:00 UTC by the wall clock (it may step back).
  virtual int64_t NowUnixMs() = 0;
};

// Whole days since 1970-01-01 UTC of a Unix time in milliseconds (0 before 1970).
inline uint32_t UnixDayOf(int64_t unix_ms) {
  return unix_ms <= 0 ? 0 : static_cast<uint32_t>(unix_ms / (int64_t{24} * 3600 * 1000));
}

// The machine's clock; lives as long as the program.
Clock* SystemClock();

}  // namespace zefo
