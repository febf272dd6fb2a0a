/*
 * Checks 8.3 validity and the names AssignShortNames synthesizes, including tail order and names
 * already taken.
 */
#include "platform/short_name.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(ShortNameTest, ValidNamesStayAsTheyAre) {
  for (const char* n : {"autorun.inf", "AUTORUN.INF", "a", "README", "x.c", "12345678.123", "a~1.b"}) {
    EXPECT_TRUE(IsShortName(n)) << n;
  }
  // "a.b.c" fails because its second dot lands in the extension, ".profile" has an empty base, and
  // "x." has an empty extension.
  for (const char* n : {"autorunx1.inf", "a.html", "my file.txt", "a.b.c", ".profile", "a+b.txt", "x.", ""}) {
    EXPECT_FALSE(IsShortName(n)) << n;
  }
}

TEST(ShortNameTest, SynthesizesBasisNamesWithTails) {
  std::vector<std::string> names = {"autorun-long.inf", "autorun.inf", "Program Files", "page.html",
                                    "autorun-other.inf", ".profile", "a+b,c.txt", "many.dots.tar.gz"};
  std::vector<std::string> s = AssignShortNames(names);
  EXPECT_EQ(s[0], "AUTORU~1.INF");
  EXPECT_EQ(s[1], "autorun.inf");
  EXPECT_EQ(s[2], "PROGRA~1");
  EXPECT_EQ(s[3], "PAGE~1.HTM");
  EXPECT_EQ(s[4], "AUTORU~2.INF");
  // The leading dot is dropped with the others, leaving PROFILE.
  EXPECT_EQ(s[5], "PROFIL~1");
  EXPECT_EQ(s[6], "A_B_C~1.TXT");
  EXPECT_EQ(s[7], "MANYDO~1.GZ");
}

TEST(ShortNameTest, TailSkipsNamesAlreadyTaken) {
  // PAGE~1.HTM is reserved first, so page.html moves on to ~2.
  std::vector<std::string> s = AssignShortNames({"PAGE~1.HTM", "page.html"});
  EXPECT_EQ(s[0], "PAGE~1.HTM");
  EXPECT_EQ(s[1], "PAGE~2.HTM");
}

}  // namespace
}  // namespace zefo
