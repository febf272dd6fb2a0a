/*
 * Checks that the system clock reads between two std::chrono wall-clock samples, that UnixDayOf
 * floors milliseconds into days, and that the fake clock sets and advances as told.
 */
#include "platform/linux/linux_clock.h"

#include <gtest/gtest.h>

#include <chrono>

#include "platform/fake/fake_clock.h"

namespace zefo {
namespace {

TEST(LinuxClockTest, TellsTheWallClockInMilliseconds) {
  const int64_t before = std::chrono::duration_cast<std::chrono::milliseconds>(
                             std::chrono::system_clock::now().time_since_epoch())
                             .count();
  const int64_t now = SystemClock()->NowUnixMs();
  const int64_t after = std::chrono::duration_cast<std::chrono::milliseconds>(
                            std::chrono::system_clock::now().time_since_epoch())
                            .count();
  EXPECT_LE(before, now);
  EXPECT_LE(now, after);
  // Every call returns the same static instance.
  EXPECT_EQ(SystemClock(), SystemClock());
}

TEST(ClockTest, DaysAndTheTestDouble) {
  const struct {
    int64_t ms;
    uint32_t day;
  } cases[] = {{-5, 0}, {0, 0}, {86399999, 0}, {86400000, 1}, {int64_t{20000} * 86400000 + 1, 20000}};
  for (const auto& c : cases) EXPECT_EQ(UnixDayOf(c.ms), c.day) << c.ms;
  FakeClock clock(1000);
  EXPECT_EQ(clock.NowUnixMs(), 1000);
  clock.Advance(500);
  EXPECT_EQ(clock.NowUnixMs(), 1500);
  clock.Set(7);
  EXPECT_EQ(clock.NowUnixMs(), 7);
}

}  // namespace
}  // namespace zefo
