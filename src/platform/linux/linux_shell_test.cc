/*
 * Checks FileUri's escaping of blanks, semicolons, non-ASCII bytes and '%'. Also checks that
 * SpawnDetached answers false for a missing program and true for one on PATH.
 */
#include "platform/linux/linux_shell.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(LinuxShellTest, FileUrisEscapeEverythingOutsideTheUnreservedSet) {
  EXPECT_EQ(FileUri("/tmp/a b/x;rm -rf ~.txt"), "file:///tmp/a%20b/x%3Brm%20-rf%20~.txt");
  EXPECT_EQ(FileUri("/t\xe9st/%"), "file:///t%E9st/%25");
}

TEST(LinuxShellTest, SpawnReportsAMissingProgram) {
  EXPECT_FALSE(SpawnDetached({"/nonexistent/zefo-no-such-program"}));
  EXPECT_TRUE(SpawnDetached({"true"}));
}

}  // namespace
}  // namespace zefo
