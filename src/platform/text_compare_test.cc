#include "platform/text_compare.h"

#include <gtest/gtest.h>

#include <algorithm>
#include <string>
#include <vector>

namespace zefo {
namespace {

std::vector<std::string> Sorted(std::vector<std::string> v) {
  std::stable_sort(v.begin(), v.end(),
                   [](const std::string& a, const std::string& b) { return CompareTextAsPlatform(a, b) < 0; });
  return v;
}

TEST(TextCompareTest, SortsAsTheListViewsDo) {
  // Numbers as text; letters before case; lower case first on a tie; punctuation, digits, letters.
  EXPECT_EQ(Sorted({"20", "100", "3"}), (std::vector<std::string>{"100", "20", "3"}));
  EXPECT_EQ(Sorted({"b", "B", "a", "A"}), (std::vector<std::string>{"a", "A", "b", "B"}));
  EXPECT_EQ(Sorted({"Zeta", "alpha", "Beta"}), (std::vector<std::string>{"alpha", "Beta", "Zeta"}));
  EXPECT_EQ(Sorted({"a", "1", "_x", " x"}), (std::vector<std::string>{" x", "_x", "1", "a"}));
  // Hyphens only break ties; accented letters sit beside their base letter.
  EXPECT_EQ(Sorted({"coop", "cop", "co-op"}), (std::vector<std::string>{"coop", "co-op", "cop"}));
  EXPECT_EQ(Sorted({"f", "\xC3\xA9t\xC3\xA9", "ez", "e"}),
            (std::vector<std::string>{"e", "\xC3\xA9t\xC3\xA9", "ez", "f"}));
  EXPECT_EQ(CompareTextAsPlatform("Same", "Same"), 0);
  EXPECT_LT(CompareTextAsPlatform("ab", "abc"), 0);
  EXPECT_LT(CompareTextAsPlatform("", "a"), 0);
}

}  // namespace
}  // namespace zefo
