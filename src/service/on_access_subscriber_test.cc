/*
 * Checks that a detection becomes its ONACCESS line and parses back to the same action, denied
 * flag, name and path, and how each action and denied flag map to the history's word.
 */
#include "service/on_access_subscriber.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(OnAccessLineTest, EachActionTravelsAsItsWordAndComesBackTyped) {
  const struct {
    OnAccessAction action;
    bool denied;
    const char* line;
    const char* history;
  } cases[] = {
      {OnAccessAction::kReported, false, "ONACCESS 0 reported 5:Bad.X/tmp/a b", ""},
      {OnAccessAction::kReported, true, "ONACCESS 1 reported 5:Bad.X/tmp/a b", "denied"},
      {OnAccessAction::kQuarantined, false, "ONACCESS 0 quarantined 5:Bad.X/tmp/a b", "quarantined"},
      {OnAccessAction::kQuarantineFailed, false, "ONACCESS 0 quarantine-failed 5:Bad.X/tmp/a b", "quarantine-failed"},
  };
  // The 5 in "5:Bad.X" is the name's length, so the path that follows may hold blanks, as "/tmp/a
  // b" does; each case builds the line, compares the text and checks every parsed field.
  for (const auto& c : cases) {
    OnAccessDetection d;
    d.host_path = "/tmp/a b";
    d.name = "Bad.X";
    d.denied = c.denied;
    d.action = c.action;
    EXPECT_EQ(OnAccessLine(d), c.line);
    OnAccessDetection back;
    ASSERT_TRUE(ParseOnAccessLine(OnAccessLine(d), &back)) << c.line;
    EXPECT_EQ(back.action, c.action);
    EXPECT_EQ(back.denied, c.denied);
    EXPECT_EQ(back.name, "Bad.X");
    EXPECT_EQ(back.host_path, "/tmp/a b");
    EXPECT_EQ(HistoryActionOf(c.action, c.denied), c.history);
  }
  // A word this build does not know is a report; a line without one is no line.
  OnAccessDetection d;
  // Set to quarantined first, so the kReported seen after the parse can only come from the unknown
  // word.
  d.action = OnAccessAction::kQuarantined;
  ASSERT_TRUE(ParseOnAccessLine("ONACCESS 0 renamed 1:X/p", &d));
  EXPECT_EQ(d.action, OnAccessAction::kReported);
  EXPECT_FALSE(ParseOnAccessLine("ONACCESS 0  1:X/p", &d));
}

}  // namespace
}  // namespace zefo
