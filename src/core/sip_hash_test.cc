/*
 * Checks both hash widths against fixed reference values, then checks that changing one key bit,
 * appending a zero byte, or crossing an 8-byte boundary each changes the 128-bit result.
 */
#include "core/sip_hash.h"

#include <string>

#include <gtest/gtest.h>

namespace zefo {
namespace {

SipKey CountingKey() {
  SipKey k;
  for (int i = 0; i < 16; ++i) k[i] = static_cast<uint8_t>(i);
  return k;
}

std::string CountingBytes(int n) {
  std::string s;
  for (int i = 0; i < n; ++i) s.push_back(static_cast<char>(i));
  return s;
}

// The reference vectors of the algorithm's authors: key 00..0f, message 00..(n-1).
TEST(SipHashTest, ReferenceVectors) {
  EXPECT_EQ(SipHash64(CountingKey(), ""), 0x726fdb47dd0e0e31ULL);
  EXPECT_EQ(SipHash64(CountingKey(), CountingBytes(15)), 0xa129ca6149be45e5ULL);
  const Digest128 empty{0xa3, 0x81, 0x7f, 0x04, 0xba, 0x25, 0xa8, 0xe6,
                        0x6d, 0xf6, 0x72, 0x14, 0xc7, 0x55, 0x02, 0x93};
  EXPECT_EQ(SipHash128(CountingKey(), ""), empty);
}

TEST(SipHashTest, KeyAndEveryByteMatter) {
  SipKey other = CountingKey();
  other[15] ^= 1;
  EXPECT_NE(SipHash128(CountingKey(), "abc"), SipHash128(other, "abc"));
  // The appended zero byte changes the length byte of the final word, so "a\0" and "a" differ even
  // though their padded bytes are equal.
  EXPECT_NE(SipHash128(CountingKey(), std::string("a\0", 2)), SipHash128(CountingKey(), "a"));
  // 8 bytes absorb one full word plus a word holding only the length, while 9 bytes put the extra
  // byte into the final word.
  EXPECT_NE(SipHash128(CountingKey(), CountingBytes(8)), SipHash128(CountingKey(), CountingBytes(9)));
}

}  // namespace
}  // namespace zefo
