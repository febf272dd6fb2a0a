/*
 * Checks SignatureSetLine against a table that covers grouping, the singular form, a missing
 * version, the epoch date and an empty set.
 */
#include "app/signature_set_line.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(SignatureSetLineTest, SaysTheCountAndTheNewestDatabase) {
  // 86400 * 31 seconds is 31 whole days after the epoch, so that case's date is 1970-02-01; 1000
  // is the smallest count that gets a comma.
  const struct {
    uint64_t signatures;
    size_t databases;
    const char *name, *version;
    int64_t seconds;
    const char* line;
  } cases[] = {
      {8712345, 3, "daily", "27850", 1797465600, "8,712,345 signatures, daily 27850 of 2026-12-17"},
      {999, 1, "local", "", 0, "999 signatures, local of 1970-01-01"},
      {1, 1, "one", "", 86400 * 31, "1 signature, one of 1970-02-01"},
      {0, 1, "empty", "", 0, "0 signatures, empty of 1970-01-01"},
      {1000, 2, "main", "62", 1000000000, "1,000 signatures, main 62 of 2001-09-09"},
      {0, 0, "", "", 0, "None loaded"},
  };
  for (const auto& c : cases) {
    knowledge::SetSummary s;
    s.signatures = c.signatures;
    s.databases = c.databases;
    s.newest_name = c.name;
    s.newest_version = c.version;
    s.newest_seconds = c.seconds;
    EXPECT_EQ(SignatureSetLine(s), c.line);
  }
}

}  // namespace
}  // namespace zefo
