/*
 * Checks SummariseSet on hand-built reports: which kinds count as signatures, which database is
 * newest, and what an empty report gives.
 */
#include "knowledge/set_summary.h"

#include <gtest/gtest.h>

namespace zefo::knowledge {
namespace {

// Builds a DatabaseReport holding only the fields that SummariseSet reads.
DatabaseReport Db(const std::string& path, const std::string& version, int64_t built,
                  std::map<std::string, uint64_t> counts) {
  DatabaseReport d;
  d.path = path;
  d.version = version;
  d.build_seconds = built;
  d.counts = std::move(counts);
  return d;
}

TEST(SetSummaryTest, CountsWhatNamesAndFindsTheNewestDatabase) {
  SetReport r;
  r.databases.push_back(Db("/var/lib/clamav/main.cvd", "62", 1000, {{"hash md5", 5}, {"body", 2}}));
  r.databases.push_back(Db("/var/lib/clamav/daily.cld", "27850", 3000, {{"logical", 4}, {"allow sha256", 9}}));
  r.databases.push_back(Db("/var/lib/clamav/local.ign2", "", 2000, {{"ignore", 3}}));
  const SetSummary s = SummariseSet(r);
  // 5 + 2 + 4 = 11, because the allow sha256 and ignore counts (9 and 3) are left out.
  EXPECT_EQ(s.signatures, 11u);
  EXPECT_EQ(s.databases, 3u);
  // daily has the largest build time, 3000, though it is listed second.
  EXPECT_EQ(s.newest_name, "daily");
  EXPECT_EQ(s.newest_version, "27850");
  EXPECT_EQ(s.newest_seconds, 3000);
}

TEST(SetSummaryTest, APlainFileHasNoVersionAndAnEmptySetNothing) {
  SetReport r;
  r.databases.push_back(Db("/db/local.hdb", "", 42, {{"hash md5", 1}}));
  const SetSummary s = SummariseSet(r);
  EXPECT_EQ(s.newest_name, "local");
  EXPECT_EQ(s.newest_version, "");
  // With no databases, newest stays null, so every newest field keeps its default.
  const SetSummary none = SummariseSet(SetReport{});
  EXPECT_EQ(none.databases, 0u);
  EXPECT_EQ(none.signatures, 0u);
  EXPECT_EQ(none.newest_name, "");
}

}  // namespace
}  // namespace zefo::knowledge
