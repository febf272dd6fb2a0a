/*
 * Checks byte-compare parsing and evaluation. A table of sub-signature, buffer and expected-result
 * cases is run, followed by a list of strings the parser must refuse. Each case is parsed under
 * ASSERT so that a parse failure prints its reason, and ByteCompareHolds then runs with the
 * trigger match at 0.
 */
#include "knowledge/byte_compare.h"

#include <gtest/gtest.h>

namespace zefo::knowledge {
namespace {

// The trigger's match starts at 0 in every buffer below.
TEST(ByteCompareTest, ReadsAndCompares) {
  struct Case {
    const char* sub;
    std::string buf;
    bool holds;
  } cases[] = {
      {"0(>>2#ib2#=0x1234)", std::string("K:\x12\x34", 4), true},
      {"0(>>2#il2#=0x3412)", std::string("K:\x12\x34", 4), true},
      {"0(>>2#ib2#=0x3412)", std::string("K:\x12\x34", 4), false},
      {"0(>>2#ib4#=1)", std::string("K:\x12\x34", 4), false},  // past the end
      {"0(>>2#ib2#>0x1000,<0x2000)", std::string("K:\x12\x34", 4), true},
      {"0(>>2#ib2#>0x1300,<0x2000)", std::string("K:\x12\x34", 4), false},
      {"0(>>2#i2#=0x1234)", std::string("K:\x12\x34", 4), false},  // no byte order: never
      {"0(>>0x2#ib1#=18)", std::string("K:\x12\x34", 4), true},
      {"0(>>4#de4#=1234)", "NUM:1234;", true},
      {"0(>>4#d5#=1234)", "NUM:1234;", true},     // stops at the first non-digit
      {"0(>>4#de5#=1234)", "NUM:1234;", false},   // exact: every byte a digit
      {"0(>>4#de3#=123)", "NUM:1234;", true},
      {"0(>>4#d4#=77)", "DEC:  77;", true},       // leading blanks
      {"0(>>4#db2#<0)", "NEG:-5;", true},
      {"0(>>4#hb4#=0x1af0)", "HEX:1aF0", true},
      {"0(>>4#hl4#=0xf01a)", "HEX:1aF0", true},   // byte pairs swapped
      {"0(>>4#hb4#=0x1f)", "AUT:0x1F", true},
      {"0(>>4#ab4#=31)", "AUT:0x1F", true},
      {"0(>>4#ae4#=31)", "AUT:0x1F", false},
      {"0(>>4#ab3#=10)", "OCT:010", true},        // auto is decimal without 0x
      {"0(>>4#ib2#=)", "KEY:ab", false},          // no value: never
      {"0(<<2#ib1#=0x41)", "AB", false},          // before the buffer
  };
  for (const Case& c : cases) {
    ByteCompareRecord r;
    std::string why;
    // The reason in why is printed beside the failing sub-signature.
    ASSERT_TRUE(ParseByteCompare(c.sub, &r, &why)) << c.sub << ": " << why;
    EXPECT_EQ(ByteCompareHolds(r, c.buf, 0), c.holds) << c.sub;
  }
  ByteCompareRecord r;
  std::string why;
  // The backward form that fails from start 0 in the table holds from start 3. There <<2 lands on
  // byte 1 of "xAyy", which is 'A', 0x41.
  ASSERT_TRUE(ParseByteCompare("0(<<2#ib1#=0x41)", &r, &why));
  EXPECT_TRUE(ByteCompareHolds(r, "xAyy", 3));
}

TEST(ByteCompareTest, MalformedFormsAreRefused) {
  // Each string breaks one rule: a raw width of 3, little-endian decimal, two bases, three
  // comparisons, an unknown operator, empty options, no comparison part, a single '>', a zero
  // width, a missing ')', a non-numeric offset and an unknown option letter.
  for (const char* sub : {"0(>>4#ib3#=1)", "0(>>4#dl2#=1)", "0(>>4#ahb4#=1)", "0(>>4#ib2#=1,>5,<9)",
                          "0(>>4#ib2#!1)", "0(>>4##=1)", "0(>>4#ib2)", "0(>4#ib2#=1)", "0(>>4#ab0#=1)",
                          "0(>>4#ib2#=1", "0(>>x#ib2#=1)", "0(>>4#iz2#=1)"}) {
    ByteCompareRecord r;
    std::string why;
    EXPECT_FALSE(ParseByteCompare(sub, &r, &why)) << sub;
  }
  // The '(' must be followed by << or >>, so the body-pattern form "(B)" is not taken as a byte
  // compare.
  EXPECT_TRUE(IsByteCompare("12(<<3#ib2#=1)"));
  EXPECT_FALSE(IsByteCompare("12(B)4142"));
}

}  // namespace
}  // namespace zefo::knowledge
