/*
 * Checks the HE3 encoder byte for byte on small inputs and its stored form for empty and
 * single-value input. It also checks round trips through DecodeByte on random data and how
 * DecodeByte treats damaged or forged containers. A rejection must give its source and a non-empty
 * message, and it must leave the buffer exactly as given.
 */
#include "core/he3.h"

#include <gtest/gtest.h>

#include <random>

namespace zefo {
namespace {

Bytes B(std::initializer_list<int> v) {
  Bytes b;
  for (int x : v) b.push_back(static_cast<uint8_t>(x));
  return b;
}

Bytes Text(const std::string& s) { return Bytes(s.begin(), s.end()); }

Bytes Encoded(Bytes data) {
  EncodeByte(data, data.size());
  return data;
}

// In "aab", a (weight 2) gets code 0 and b gets code 1. The checksum 0x62 is 'a' ^ 'a' ^ 'b'; then
// come length 3, N = 2, the pairs (a,1) and (b,1), table bits 0,1 = 0x02 and data bits 0,0,1 =
// 0x04.
TEST(He3Test, WorkedExamples) {
  EXPECT_EQ(Encoded(Text("aab")), B({0x48, 0x45, 0x33, 0x0D, 0x62, 0x03, 0, 0, 0, 0x02, 0, 0x61, 0x01, 0x62, 0x01,
                                     0x02, 0x04}));
  // For "abc" the codes are c = 0, a = 10 and b = 11, so the table and the data both pack the bits
  // 1,0,1,1,0 into 0x0D.
  EXPECT_EQ(Encoded(Text("abc")), B({0x48, 0x45, 0x33, 0x0D, 0x60, 0x03, 0, 0, 0, 0x03, 0, 0x61, 0x02, 0x62, 0x02,
                                     0x63, 0x01, 0x0D, 0x0D}));
  for (const char* s : {"aab", "abc"}) {
    Bytes b = Encoded(Text(s));
    EXPECT_FALSE(DecodeByte(b, b.size()).rejected());
    EXPECT_EQ(b, Text(s));
  }
}

TEST(He3Test, StoredForms) {
  EXPECT_EQ(Encoded({}), Text("HE0\r"));
  Bytes empty = Text("HE0\r");
  EXPECT_FALSE(DecodeByte(empty, 4).rejected());
  EXPECT_TRUE(empty.empty());

  // A single distinct value gets a code of length 0, so there are no data bits and the container
  // is the 4-byte stored marker plus the 1000 bytes.
  Bytes same(1000, 0x41);
  Bytes c = Encoded(same);
  ASSERT_EQ(c.size(), 1004u);
  EXPECT_EQ(Bytes(c.begin(), c.begin() + 4), Text("HE0\r"));
  EXPECT_FALSE(DecodeByte(c, c.size()).rejected());
  EXPECT_EQ(c, same);
}

TEST(He3Test, AllByteValuesGetEightBitCodes) {
  Bytes all;
  for (int i = 0; i < 256; ++i) all.push_back(static_cast<uint8_t>(i));
  Bytes c = Encoded(all);
  ASSERT_EQ(c[2], '3');
  // Header, 256 pairs of length 8, 256 bytes of code bits, then exactly 256 bytes of data.
  EXPECT_EQ(c.size(), 11u + 512u + 256u + 256u);
  for (int i = 0; i < 256; ++i) EXPECT_EQ(c[11 + 2 * i + 1], 8);
  EXPECT_FALSE(DecodeByte(c, c.size()).rejected());
  EXPECT_EQ(c, all);
}

TEST(He3Test, CodeBitsEndingOnAByteBoundaryLeaveNoGap) {
  // "ab" repeated: codes 0 and 1, two code bits; 8 distinct values with 3-bit codes give 24.
  Bytes eight;
  // Each of 8 values appears three times, so equal weights give every value a 3-bit code.
  for (int r = 0; r < 3; ++r) for (int i = 0; i < 8; ++i) eight.push_back(static_cast<uint8_t>('a' + i));
  Bytes c = Encoded(eight);
  ASSERT_EQ(c[2], '3');
  EXPECT_EQ(c.size(), 11u + 16u + 3u + 9u);  // 24 code bits = 3 bytes, 72 data bits = 9 bytes
  EXPECT_FALSE(DecodeByte(c, c.size()).rejected());
  EXPECT_EQ(c, eight);
}

TEST(He3Test, RoundTripsRandomData) {
  std::mt19937 rng(7);
  // The fixed seed repeats the same data on every run, and n = 1 always takes the stored form.
  for (int n : {1, 2, 3, 17, 1000, 65536}) {
    for (int alphabet : {2, 7, 64, 256}) {
      Bytes data(static_cast<size_t>(n));
      std::geometric_distribution<int> skewed(0.3);
      for (auto& b : data) b = static_cast<uint8_t>(skewed(rng) % alphabet);
      Bytes c = Encoded(data);
      He3Status s = DecodeByte(c, c.size());
      ASSERT_FALSE(s.rejected()) << n << " " << alphabet << " " << s.message;
      EXPECT_EQ(c, data);
    }
  }
}

TEST(He3Test, RejectionsLeaveTheBufferAsGiven) {
  Bytes good = Encoded(Text("the quick brown fox jumps over the lazy dog"));
  struct Case {
    const char* what;
    Bytes container;
    const char* source;
    const char* message;  // nullptr: any message
  };
  Bytes bad_id = good;
  bad_id[2] = 'X';
  Bytes negative = good;
  // Byte 8 is the top byte of the little-endian length in bytes 5 to 8, so 0x80 sets its sign bit.
  negative[8] = 0x80;
  Bytes truncated(good.begin(), good.begin() + 20);
  Bytes flipped = good;
  flipped[good.size() - 1] ^= 0x01;
  Bytes too_big = good;
  too_big[5] = 0x40;  // announces more than the coded bits hold
  // The "no codes" container announces length 1 but N = 0, and 0xFF is its only byte after the
  // header.
  Case cases[] = {
      {"identification", bad_id, "HuffmanDecode()",
       "The data either was not compressed with HE3 or is corrupt (identification string not found)"},
      {"negative length", negative, "clsHuffman.Decode()", nullptr},
      {"truncated table", truncated, "HuffmanDecode()", nullptr},
      {"checksum", flipped, "clsHuffman.Decode()",
       "The data might be corrupted (checksum did not match expected value)"},
      {"short container", Text("HE3\r\x01"), "HuffmanDecode()", nullptr},
      {"empty", Bytes{}, "HuffmanDecode()", nullptr},
      {"no codes", B({'H', 'E', '3', 13, 0, 1, 0, 0, 0, 0, 0, 0xFF}), "clsHuffman.Decode()", nullptr},
  };
  for (Case& c : cases) {
    // The copy lets each case prove that the rejected container was left as given.
    Bytes given = c.container;
    He3Status s = DecodeByte(c.container, c.container.size());
    EXPECT_TRUE(s.rejected()) << c.what;
    EXPECT_EQ(s.source, c.source) << c.what;
    if (c.message) {
      EXPECT_EQ(s.message, c.message) << c.what;
    }
    EXPECT_FALSE(s.message.empty()) << c.what;
    EXPECT_EQ(c.container, given) << c.what;
  }
  // A container that ends before the announced length gives the bytes decoded so far.
  Bytes big = too_big;
  EXPECT_FALSE(DecodeByte(big, big.size()).rejected());
  EXPECT_EQ(big, Text("the quick brown fox jumps over the lazy dog"));
}

// Only byte 0 changes here, whereas the change to byte 2 in bad_id is rejected.
TEST(He3Test, UnmarkedDataIsStillDecodedAsTheCompressedForm) {
  Bytes c = Encoded(Text("abc"));
  c[0] = 'Z';  // H, E, CR no longer all in place: the rest of the rules decide
  EXPECT_FALSE(DecodeByte(c, c.size()).rejected());
  EXPECT_EQ(c, Text("abc"));
}

// Bytes 5 to 8 announce length 0, which gives kUnchanged rather than a rejection.
TEST(He3Test, ZeroLengthLeavesTheBufferUnchanged) {
  Bytes c = B({'H', 'E', '3', 13, 0, 0, 0, 0, 0, 1, 0, 'a', 1, 0, 0});
  Bytes given = c;
  EXPECT_EQ(DecodeByte(c, c.size()).result, He3Status::Result::kUnchanged);
  EXPECT_EQ(c, given);
}

TEST(He3Test, ForgedTablesAreDecodedAsTheTreeSays) {
  // Codes that are not a prefix code: "a" = 0 and "b" = 01; reaching "a" emits it at once.
  Bytes c = B({'H', 'E', '3', 13, 0, 2, 0, 0, 0, 2, 0, 'a', 1, 'b', 2, 0x04, 0x00});
  EXPECT_FALSE(DecodeByte(c, c.size()).rejected());
  EXPECT_EQ(c, Text("aa"));
  // A tree needing more than 512 nodes: 256 codes of 255 bits.
  Bytes deep = B({'H', 'E', '3', 13, 0, 1, 0, 0, 0, 0, 1});
  for (int v = 0; v < 256; ++v) { deep.push_back(static_cast<uint8_t>(v)); deep.push_back(255); }
  std::mt19937 rng(1);
  for (int i = 0; i < 256 * 32; ++i) deep.push_back(static_cast<uint8_t>(rng()));
  deep.push_back(0);
  He3Status s = DecodeByte(deep, deep.size());
  EXPECT_TRUE(s.rejected());
}

TEST(He3Test, StringForms) {
  EXPECT_EQ(DecodeString(EncodeString("hello, world")), "hello, world");
  He3Status s;
  // The unrecognized text comes back unchanged, and the rejection is reported through the optional
  // status.
  EXPECT_EQ(DecodeString("HEX\rjunk", &s), "HEX\rjunk");
  EXPECT_TRUE(s.rejected());
}

}  // namespace
}  // namespace zefo
