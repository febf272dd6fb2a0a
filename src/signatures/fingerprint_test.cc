/*
 * Checks the three fingerprints against worked values, using a fake file system so that each case
 * goes through the file class.
 */
#include "signatures/fingerprint.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

struct Prints {
  std::string sample, power, lookup;
};

// Writes the bytes as one fake file, computes all three fingerprints from a single open handle,
// then closes it.
Prints Of(const std::string& bytes) {
  FakeFileSystem fs;
  fs.PutFile("C:\\f", bytes);
  FileAccess fa(&fs);
  int32_t h = fa.VbOpenFile("C:\\f", 1, 4);
  Prints p{SampleFingerprint(fa, h), PowerSumFingerprint(fa, h), LookupFingerprint(fa, h)};
  fa.VbCloseFile(h);
  return p;
}

// Byte i holds i mod 256. Pattern(256) therefore samples "0", "A", "14", "1E"…, and after the
// reversal the expected text ends in "E141A0".
std::string Pattern(size_t n) {
  std::string s(n, 0);
  for (size_t i = 0; i < n; ++i) s[i] = static_cast<char>(i % 256);
  return s;
}

TEST(FingerprintTest, WorkedExamples) {
  // The sample of "abc" is 'a' (0x61) alone, "61" reversed to "16". Its power text is the first
  // sum followed by "0" for the empty second half.
  struct Case {
    std::string content;
    const char *sample, *power;
  } cases[] = {
      {"abc", "16", "119980"},
      {Pattern(256), "AF0F6ECD2D8CEB4BAA0A69C82887E646A50564C32382E141A0", "6D30B683CF8D"},
      {Pattern(5000), "1C7BDA3A99F858B71776D53594F353B21271D39FFE5EBD1D7CDB3B9AF9", "6D30B6A9DAE3"},
      {std::string(1000, '\0'), "000000000000000000000000000000", "00"},
      {"", "", ""},
      {"\x4D\x5A\x90", "D4", nullptr},
  };
  for (const Case& c : cases) {
    Prints p = Of(c.content);
    EXPECT_EQ(p.sample, c.sample) << c.content.size();
    if (c.power) {
      EXPECT_EQ(p.power, c.power) << c.content.size();
    }
  }
}

TEST(FingerprintTest, SampleWindowMovesPast4300Bytes) {
  std::string at_start(4300, 'x'), later(4301, 'x');
  at_start[0] = later[0] = '\x01';
  later[3999] = '\x02';
  // 4300 bytes is not over 4300, so the window starts at position 1, while 4301 bytes move it to
  // position 4000, index 3999. The first sampled byte's leading digit ends the reversed text.
  EXPECT_EQ(Of(at_start).sample.back(), '1');
  EXPECT_EQ(Of(later).sample.back(), '2');
}

TEST(FingerprintTest, LookupFallsBackToThePowerSumForZeroSamples) {
  Prints zeros = Of(std::string(1000, '\0'));
  EXPECT_EQ(zeros.lookup, "00");
  std::string sparse(500, '\0');
  sparse[5] = '\x07';  // not on a tenth offset: the sample is all zeros
  EXPECT_EQ(Of(sparse).lookup, Of(sparse).power);
  EXPECT_EQ(Of("abc").lookup, "16");
}

}  // namespace
}  // namespace zefo
