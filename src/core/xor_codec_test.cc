/*
 * Tests round trips, the key's ten-byte period, and how an empty key falls back to the remembered
 * one.
 */
#include "core/xor_codec.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(XorCodecTest, TwiceGivesTheInputBack) {
  for (size_t n : {0, 3, 10, 25}) {
    Bytes data(n);
    for (size_t i = 0; i < n; ++i) data[i] = static_cast<uint8_t>(i * 37);
    Bytes b = data;
    SimpleXor x;
    ASSERT_TRUE(x.EncryptByte(b, kFileFormatXorKey));
    // An empty buffer cannot differ.
    if (n) {
      EXPECT_NE(b, data);
    }
    ASSERT_TRUE(x.DecryptByte(b, kFileFormatXorKey));
    EXPECT_EQ(b, data);
  }
}

TEST(XorCodecTest, KeyBytesRepeatEveryTenPositions) {
  // Byte i meets key byte i mod 10: matching bytes cancel to 0, a zero byte takes the key byte,
  // and index 10 wraps to key byte 0.
  Bytes b = {'Q', 'E', 'x', 0, 0, 0, 0, 0, 0, 0, 'Q'};
  SimpleXor x;
  x.EncryptByte(b, kFileFormatXorKey);
  EXPECT_EQ(b[0], 0);
  EXPECT_EQ(b[1], 0);
  EXPECT_EQ(b[3], 'V');
  EXPECT_EQ(b[10], 0);
}

TEST(XorCodecTest, EmptyKeyUsesTheRememberedOneAndFailsWithoutOne) {
  SimpleXor fresh;
  Bytes b = {1, 2, 3};
  EXPECT_FALSE(fresh.EncryptByte(b, ""));
  EXPECT_EQ(b, (Bytes{1, 2, 3}));
  SimpleXor x;
  Bytes a = {1, 2, 3};
  x.EncryptByte(a, "k");
  // The empty key reuses k, which undoes the first call.
  x.EncryptByte(a, "");
  EXPECT_EQ(a, (Bytes{1, 2, 3}));
  EXPECT_EQ(x.key(), "k");
}

}  // namespace
}  // namespace zefo
