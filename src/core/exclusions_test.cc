/*
 * Tests matching by component, normalization of both the items and the queries, extension matching
 * in any letter case, refused items, and that "/" excludes every path.
 */
#include "core/exclusions.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(Exclusions, FoldersCompareByComponent) {
  Exclusions e;
  ASSERT_TRUE(e.Add("/x/dev/"));
  ASSERT_TRUE(e.Add("/srv//a/./b"));
  ASSERT_TRUE(e.Add("/home/ann/notes.txt"));
  ASSERT_TRUE(e.Add("*.iso"));
  EXPECT_FALSE(e.Add("relative/path"));
  // "^/proc/" is neither absolute nor an extension, so it is refused.
  EXPECT_FALSE(e.Add("^/proc/"));
  EXPECT_FALSE(e.Add(""));
  struct Case {
    const char* path;
    bool excluded;
  } cases[] = {
      {"/x/dev", true},          {"/x/dev/sub/file", true},   {"/x/development", false},
      {"/x/de", false},          {"/x", false},               {"/srv/a/b/c", true},
      {"/srv/a/bc", false},      {"/x/y/../dev/f", true},     {"/home/ann/notes.txt", true},
      {"/home/ann/notes.txt2", false}, {"/home/ann", false},  {"/m/disk.ISO", true},
      {"/m/disk.iso.part", false}, {"/m/.iso", false},        {"//x//dev", true},
  };
  for (const Case& c : cases) EXPECT_EQ(e.Excludes(c.path), c.excluded) << c.path;
}

TEST(Exclusions, RootExcludesEverything) {
  Exclusions e;
  // An empty set excludes nothing.
  EXPECT_FALSE(e.Excludes("/a"));
  ASSERT_TRUE(e.Add("/"));
  EXPECT_TRUE(e.Excludes("/a/b"));
}

}  // namespace
}  // namespace zefo
