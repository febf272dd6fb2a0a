/*
 * Checks the CRC against the standard check value, against known table entries and against zlib on
 * random data, both in one call and byte by byte.
 */
#include "archive/crc32.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace zefo {
namespace {

TEST(Crc32Test, StandardValuesAndTable) {
  Cls_CRC32 c;
  const std::string check = "123456789";
  EXPECT_EQ(c.CalcCRC32File(reinterpret_cast<const uint8_t*>(check.data()), check.size()), 0xCBF43926u);
  // Empty input starts with all ones and is complemented at the end, so the result is 0.
  EXPECT_EQ(c.CalcCRC32File(nullptr, 0), 0u);
  EXPECT_EQ(c.GetcrcTable(1), 0x77073096u);
  EXPECT_EQ(c.GetcrcTable(255), 0x2D02EF8Du);
  std::mt19937 rng(3);
  std::vector<uint8_t> data(100003);
  for (auto& b : data) b = static_cast<uint8_t>(rng());
  // zlib's crc32 with a start value of 0 computes the same standard CRC, which makes it a
  // reference for 100003 bytes.
  const uint32_t expected = static_cast<uint32_t>(crc32(0, data.data(), static_cast<uInt>(data.size())));
  EXPECT_EQ(c.CalcCRC32File(data), expected);
  c.ResetCRC32();
  for (uint8_t b : data) c.CalcCRC32Byte(b);
  EXPECT_EQ(c.CRC32(), expected);
  // SetCRC32 stores the complement, so CRC32 returns the value as it was given.
  c.SetCRC32(0x12345678);
  EXPECT_EQ(c.CRC32(), 0x12345678u);
}

}  // namespace
}  // namespace zefo
