/*
 * Checks parsing and formatting against a table of accepted and rejected inputs, then joining and
 * case-insensitive comparison.
 */
#include "platform/machine_path.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(MachinePathTest, ParsesAndFormats) {
  struct Case {
    const char* in;
    const char* out;  // nullptr: rejected
  } cases[] = {
      {"C:\\dir\\a.exe", "C:\\dir\\a.exe"}, {"c:/dir//a.exe", "C:\\dir\\a.exe"}, {"C:", "C:\\"},
      {"C:\\", "C:\\"}, {"\\\\?\\C:\\x", "C:\\x"}, {"\\\\.\\d:\\x\\", "D:\\x"},
      {"C:\\a\\..\\..\\b\\.\\c", "C:\\b\\c"}, {"C:rel", nullptr}, {"dir\\a", nullptr}, {"", nullptr},
      {"1:\\x", nullptr},
  };
  for (const Case& c : cases) {
    ParsedMachinePath p;
    bool ok = ParseMachinePath(c.in, &p);
    EXPECT_EQ(ok, c.out != nullptr) << c.in;
    // Formatting is checked only when parsing succeeded and a result was expected, so a wrongly
    // accepted input fails just the acceptance check.
    if (ok && c.out) {
      EXPECT_EQ(FormatMachinePath(p), c.out) << c.in;
    }
  }
}

TEST(MachinePathTest, JoinsWithOneBackslash) {
  EXPECT_EQ(JoinMachinePath("C:\\", "a"), "C:\\a");
  EXPECT_EQ(JoinMachinePath("C:\\x", "a"), "C:\\x\\a");
  EXPECT_TRUE(EqualsIgnoreCase("AutoRun.INF", "autorun.inf"));
  EXPECT_FALSE(EqualsIgnoreCase("autorun.inf", "autorun.in"));
}

}  // namespace
}  // namespace zefo
