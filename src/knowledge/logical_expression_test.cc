/*
 * Checks EvaluateExpression against a table of expressions over fixed counts, checks that
 * CheckExpression refuses malformed text, and checks that it reports the highest index used.
 */
#include "knowledge/logical_expression.h"

#include <gtest/gtest.h>

namespace zefo::knowledge {
namespace {

TEST(LogicalExpressionTest, CountsAndGrouping) {
  // Sub-signature 0 matched 3 times, 1 twice, 2 once, 3 never.
  const uint32_t counts[4] = {3, 2, 1, 0};
  struct Case {
    const char* text;
    bool truth;
  } cases[] = {
      {"0=3", true},        {"0>2", true},        {"0<4", true},       {"0=2", false},     {"0>3", false},
      {"0<3", false},       {"3=0", true},        {"0=0", false},      {"(0&3)<1", true},  {"(0&3)>2", false},
      {"((0&3)|1)=2", true}, {"(0&1)=5", true},   {"(0|1)=5", true},   {"(0|1|2)=6,3", true},
      {"(0|1|2)=6,4", false}, {"(0|3)=3,2", false}, {"0>1,5", true},   {"3&1|0", false},   {"1|3&3", true},
      {"0 & 1", true},
  };
  for (const Case& c : cases) EXPECT_EQ(EvaluateExpression(c.text, counts, 4), c.truth) << c.text;
}

TEST(LogicalExpressionTest, MalformedIsRefused) {
  // Each text fails at a different point: a doubled operator, an unknown sign, a count on a
  // one-term block, a missing term, a missing ), index 64, a missing count and a non-digit.
  for (const char* text : {"0&&1", "!0", "(0)>1", "0&", "(0|1", "64", "0=", "a"}) {
    int highest;
    std::string error;
    EXPECT_FALSE(CheckExpression(text, &highest, &error)) << text;
  }
  int highest;
  std::string error;
  ASSERT_TRUE(CheckExpression("(0|4)&2", &highest, &error));
  EXPECT_EQ(highest, 4);
}

}  // namespace
}  // namespace zefo::knowledge
