/*
 * Checks that patterns compile and match as expected, that malformed text is refused with a
 * reason, and how the anchor is chosen. Finds tries every start position up to and including the
 * end, as a matcher does for a pattern without an anchor.
 */
#include "knowledge/body_pattern.h"

#include <gtest/gtest.h>

namespace zefo::knowledge {
namespace {

// Compiles with .ndb rules off (false), so short patterns such as "(B)616263" are accepted.
bool Finds(const std::string& hex, const std::string& data, PatternModifiers mods = {}) {
  CompiledPattern p;
  std::string error;
  EXPECT_TRUE(CompilePattern(hex, mods, false, &p, &error)) << hex << ": " << error;
  for (size_t i = 0; i <= data.size(); ++i) {
    if (MatchProgramAt(p.program, data, i)) return true;
  }
  return false;
}

// Gaps count exactly: "{2}" needs two bytes between AB and CD, so "ABxCD" fails. "{-2}" allows
// none, as in "ABCD", and "{3-}" needs at least three. "(B)616263" fails in "xabc" because 'x' is
// not a B byte, and "(W)" fails after '1' because it is a digit.
TEST(BodyPatternTest, WildcardsAlternatesAndClasses) {
  struct Case {
    const char* hex;
    std::string data;
    bool found;
  } cases[] = {
      {"414243", "xxABCxx", true},
      {"4142??43", "ABzC", true},
      {"4142?243", "ABrC", true},   // low nibble 2 of 0x72
      {"4142?343", "ABrC", false},
      {"41427?43", "ABrC", true},
      {"4142*4344", "AB......CD", true},
      {"4142*4344", "CDAB", false},
      {"4142{2}4344", "ABxxCD", true},
      {"4142{2}4344", "ABxCD", false},
      {"4142{-2}4344", "ABCD", true},
      {"4142{3-}4344", "ABxxCD", false},
      {"4142{1-3}4344", "ABxxxCD", true},
      {"4142[1-2]43", "ABxxC", true},
      {"4142(43|44)45", "ABDE", true},
      {"4142!(43|44)45", "ABDE", false},
      {"4142!(43|44)45", "ABFE", true},
      {"4142(4344|4546)47", "ABEFG", true},
      {"4142(43|4445)46", "ABDEF", true},
      {"(B)616263", "x abc", true},
      {"(B)616263", "xabc", false},
      {"616263(L)", "abc\r\n", true},
      {"(W)616263(W)", "1abc.", false},
      {"(W)616263(W)", " abc.", true},
  };
  for (const Case& c : cases) EXPECT_EQ(Finds(c.hex, c.data), c.found) << c.hex << " in " << c.data;
}

// Wide needs the 00 after every byte, so plain "abc" fails. Fullword fails in "xabc" because a
// letter precedes it.
TEST(BodyPatternTest, Modifiers) {
  PatternModifiers nocase;
  nocase.nocase = true;
  EXPECT_TRUE(Finds("616263", "xABCx", nocase));
  PatternModifiers wide;
  wide.wide = true;
  EXPECT_TRUE(Finds("616263", std::string("a\0b\0c\0", 6), wide));
  EXPECT_FALSE(Finds("616263", "abc", wide));
  PatternModifiers full;
  full.fullword = true;
  EXPECT_TRUE(Finds("616263", "x abc.", full));
  EXPECT_FALSE(Finds("616263", "xabc", full));
}

TEST(BodyPatternTest, MalformedPatternsAreRefused) {
  for (const char* hex : {"4142*", "*4142", "41", "414", "41zz42", "ef*22", "4142**4344", "4142(43|44", "de{2}ef",
                          "4142[1-33]4344", "414243{-}", "414a?43", "41??43"}) {
    CompiledPattern p;
    std::string error;
    EXPECT_FALSE(CompilePattern(hex, {}, true, &p, &error)) << hex;
    EXPECT_FALSE(error.empty()) << hex;
  }
}

TEST(BodyPatternTest, AnchorIsTheLongestFixedRun) {
  CompiledPattern p;
  std::string error;
  ASSERT_TRUE(CompilePattern("41??4243444546*4748", {}, true, &p, &error));
  EXPECT_EQ(p.anchor.delta, 2u);
  EXPECT_EQ(p.anchor.length, 4);
  EXPECT_EQ(std::string(reinterpret_cast<char*>(p.anchor.key), 4), "BCDE");
}

}  // namespace
}  // namespace zefo::knowledge
