#include "detection/byte_pattern_set.h"
#include "detection/keyword_set.h"

#include <gtest/gtest.h>

#include <random>
#include <string>

#include "detection/bytes_text.h"

namespace zefo {
namespace {

// What the substring tests give on the folded text.
uint64_t Expected(std::initializer_list<std::string_view> words, std::string_view raw, KeywordSet::ZeroBytes zeros) {
  const std::string text = zeros == KeywordSet::ZeroBytes::kRemoved ? UpperWithoutZeros(raw) : UpperText(raw);
  uint64_t found = 0;
  size_t i = 0;
  for (std::string_view w : words) {
    if (Contains(text, w)) found |= KeywordSet::Bit(i);
    ++i;
  }
  return found;
}

TEST(KeywordSetTest, FindsWhatSubstringTestsFind) {
  // Keywords inside, overlapping and ending other keywords; texts that fail a match late.
  const std::initializer_list<std::string_view> words = {"WSCRIPT", "WSCRIPT.SCRIPTFULLNAME", "SCRIPT", "AB", "XAB",
                                                         "ABAB", "FORMAT C:", "VERSION\\RUN", ".BAT", "A"};
  for (auto zeros : {KeywordSet::ZeroBytes::kKept, KeywordSet::ZeroBytes::kRemoved}) {
    const KeywordSet set(words, zeros);
    struct Case {
      std::string raw;
    } cases[] = {{""}, {"wscript.scriptfullname"}, {"WSCRIPT.SCRIPTFULLNAMX"}, {"xabab"}, {"abxab"},
                 {"format c:"}, {"FORMAT  C:"}, {"version\\run x.bat"}, {std::string("W\0SCRIPT", 8)},
                 {std::string("F\0O\0R\0M\0A\0T\0 \0C\0:\0", 18)}, {"\xE1\xC1z"}};
    for (const Case& c : cases) EXPECT_EQ(set.Find(c.raw), Expected(words, c.raw, zeros)) << c.raw;
    // Random texts over the keywords' letters, zeros and a few others.
    std::mt19937 rng(20261216);
    static const char kLetters[] = "wscriptWSCRIPT.fulnameABXab\\ \0:\xFF";
    const std::string alphabet(kLetters, sizeof(kLetters) - 1);
    // Long texts are searched in two halves: a keyword, zeros inside it or not, goes across
    // the middle.
    for (int n = 0; n < 3000; ++n) {
      std::string raw(n % 2 ? rng() % 64 : 256 + rng() % 512, ' ');
      for (char& ch : raw) ch = alphabet[rng() % alphabet.size()];
      if (raw.size() >= 256) {
        std::string word(*(words.begin() + rng() % words.size()));
        if (rng() % 2) {
          for (size_t k = word.size() - 1; k > 0; --k) word.insert(k, std::string(rng() % 3, '\0'));
        }
        raw.replace(raw.size() / 2 - rng() % word.size(), word.size(), word);
      }
      ASSERT_EQ(set.Find(raw), Expected(words, raw, zeros)) << raw;
    }
  }
}

TEST(KeywordSetTest, RefusesKeywordsItCannotAnswer) {
  EXPECT_THROW(KeywordSet({"lower"}, KeywordSet::ZeroBytes::kKept), std::invalid_argument);
  EXPECT_THROW(KeywordSet({""}, KeywordSet::ZeroBytes::kKept), std::invalid_argument);
  EXPECT_THROW(KeywordSet({std::string_view("A\0B", 3)}, KeywordSet::ZeroBytes::kKept), std::invalid_argument);
}

TEST(BytePatternSetTest, FindsEachByteStringWhereverItStartsAndNothingElse) {
  using namespace std::literals;
  const BytePatternSet set({"MZ"sv, "\x0C\x28\xDA\x49"sv, "\0\0\0"sv, "ab"sv, "abc"sv});
  struct Case {
    std::string_view text;
    uint64_t found;
  } cases[] = {
      {"", 0},
      {"M", 0},
      {"MZ", 0b1},
      {"xxMZ", 0b1},
      {"mz", 0},  // exact bytes, no folding
      {"\x0C\x28\xDA\x48 \x0C\x28\xDA\x49"sv, 0b10},
      {"\x0C\x28\xDA"sv, 0},  // cut at the end
      {"\0\0"sv, 0},
      {"x\0\0\0"sv, 0b100},
      {"abc MZ"sv, 0b11001},
      {"ab", 0b01000},
  };
  for (const Case& c : cases) EXPECT_EQ(set.Find(c.text), c.found) << testing::PrintToString(std::string(c.text));
  EXPECT_EQ(BytePatternSet::First(0b11000), 3);

  // Strings that begin with more than 16 different bytes are found by the skipping pass.
  const BytePatternSet many({"a1x"sv, "b2xx"sv, "c3x"sv, "d4x"sv, "e5x"sv, "f6x"sv, "g7x"sv, "h8x"sv, "i9x"sv, "j0x"sv,
                             "k1x"sv, "l2x"sv, "m3x"sv, "n4x"sv, "o5x"sv, "p6x"sv, "q7x"sv});
  const std::string long_text = std::string(100, '-') + "q7x" + std::string(50, 'x') + "a1" + "b2xx";
  EXPECT_EQ(many.Find(long_text), BytePatternSet::Bit(16) | BytePatternSet::Bit(1));
  EXPECT_EQ(many.Find("a1x"), BytePatternSet::Bit(0));
  EXPECT_EQ(many.Find("a1"), 0u);
  // Long texts pass the vector loop, their ends the byte loop.
  EXPECT_EQ(set.Find(std::string(1000, '-') + "MZ"), BytePatternSet::Bit(0));
  EXPECT_EQ(set.Find(std::string(31, 'x') + "ab" + std::string(40, 'y')), BytePatternSet::Bit(3));
  EXPECT_EQ(BytePatternSet::First(0), -1);
}

}  // namespace
}  // namespace zefo
