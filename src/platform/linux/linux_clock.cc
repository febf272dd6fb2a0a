/*
 * Reads CLOCK_REALTIME as whole milliseconds since the Unix epoch and shares one static instance.
 */
#include "platform/linux/linux_clock.h"

#include <time.h>

namespace zefo {

int64_t LinuxClock::NowUnixMs() {
  struct timespec ts;
  if (clock_gettime(CLOCK_REALTIME, &ts) != 0) return 0;
  // Nanoseconds are truncated; for example, 1 s and 999999999 ns gives 1999 ms.
  return static_cast<int64_t>(ts.tv_sec) * 1000 + ts.tv_nsec / 1000000;
}

Clock* SystemClock() {
  static LinuxClock clock;
  return &clock;
}

}  // namespace zefo
