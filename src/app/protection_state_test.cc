/*
 * Checks WhatProtects against its full decision table. It checks that HonestHome rewrites only the
 * caption and shield, and only where they disagree with what protects. It also checks that each
 * note names its protector.
 */
#include "app/protection_state.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

HomeView On() { return HomeView{}; }  // the switch's "on" look: " Protected", the shield
// The switch's off look as far as these tests read it: a red caption, no shield, and the Turn On
// button shown.
HomeView Off() {
  HomeView h;
  h.lbSec = {"Not Protected", kDarkRed};
  h.picSec = false;
  h.jcbutton9 = true;
  return h;
}

TEST(ProtectionStateTest, WhatProtects) {
  struct Case {
    ProtectionFacts facts;
    Protector expected;
  } cases[] = {
      {{false, false, false}, Protector::kNothing},
      {{true, false, false}, Protector::kNothing},  // nothing to follow
      {{false, true, false}, Protector::kNothing},  // a file manager, but the switch is off
      {{true, true, false}, Protector::kFileManager},
      {{false, false, true}, Protector::kOnAccess},
      {{true, true, true}, Protector::kOnAccess},
  };
  // The streamed facts print as three digits, such as 110, so a failure names its row.
  for (const Case& c : cases) {
    EXPECT_EQ(WhatProtects(c.facts), c.expected)
        << c.facts.switch_on << c.facts.file_manager << c.facts.on_access;
  }
}

TEST(ProtectionStateTest, ProtectedWithNothingWatchedSaysSo) {
  // The switch is on but there is no file manager and no service, which gives kNothing while On()
  // shows the shield, so both fields are rewritten.
  const HomeView h = HonestHome(On(), {true, false, false});
  EXPECT_EQ(h.lbSec, (Label{kNoFileManagerText, kDarkRed}));
  EXPECT_FALSE(h.picSec);
  EXPECT_EQ(h.label15.text, "On") << "the switch itself is on";
  EXPECT_FALSE(h.jcbutton9) << "nothing to turn on";
}

TEST(ProtectionStateTest, TheSwitchsTextsStayWhereTheyAreTrue) {
  // Each case is kFileManager or already agrees with picSec, so lbSec comes back as drawn.
  EXPECT_EQ(HonestHome(On(), {true, true, false}).lbSec, On().lbSec);
  EXPECT_EQ(HonestHome(On(), {true, false, true}).lbSec, On().lbSec);
  EXPECT_EQ(HonestHome(Off(), {false, true, false}).lbSec, Off().lbSec);
  EXPECT_EQ(HonestHome(Off(), {false, false, false}).lbSec, Off().lbSec);
}

TEST(ProtectionStateTest, TheServiceProtectsWithTheSwitchOff) {
  // No shield and on-access running takes the first branch; jcbutton9 is left as Off() drew it.
  const HomeView h = HonestHome(Off(), {false, false, true});
  EXPECT_EQ(h.lbSec, (Label{"Protected", kGreen}));
  EXPECT_TRUE(h.picSec);
  EXPECT_TRUE(h.jcbutton9) << "the file manager's folders can still be followed";
}

TEST(ProtectionStateTest, NotesNameWhatProtects) {
  EXPECT_NE(ProtectorNote(Protector::kOnAccess, false).find("scan service"), std::string::npos);
  EXPECT_NE(ProtectorNote(Protector::kFileManager, true).find("folders you open"), std::string::npos);
  EXPECT_NE(ProtectorNote(Protector::kNothing, true).find("No file manager"), std::string::npos);
}

}  // namespace
}  // namespace zefo
