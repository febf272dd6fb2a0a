#include "unpack/ole2_reader.h"

#include <gtest/gtest.h>

#include <cstring>

namespace zefo {
namespace {

void Put32(std::string* b, size_t at, uint32_t v) { std::memcpy(b->data() + at, &v, 4); }
void Put16(std::string* b, size_t at, uint16_t v) { std::memcpy(b->data() + at, &v, 2); }

// A compound file of 512-byte sectors: the table in sector 0, the directory in 1, the
// stream "Data" from sector 2 (every stream in sectors: the small-stream cutoff is 0).
std::string Compound(uint32_t next_of_2, uint32_t next_of_3, uint32_t data_size) {
  std::string b(512 * 5, '\0');
  std::memcpy(b.data(), "\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  Put16(&b, 0x1A, 3);
  Put16(&b, 0x1C, 0xFFFE);
  Put16(&b, 0x1E, 9);
  Put16(&b, 0x20, 6);
  Put32(&b, 0x2C, 1);  // table sectors
  Put32(&b, 0x30, 1);  // the directory's first sector
  Put32(&b, 0x38, 0);  // small-stream cutoff
  Put32(&b, 0x3C, 0xFFFFFFFE);
  Put32(&b, 0x44, 0xFFFFFFFE);
  Put32(&b, 0x4C, 0);
  for (int i = 1; i < 109; ++i) Put32(&b, 0x4C + 4 * i, 0xFFFFFFFF);
  const size_t fat = 512;
  for (int i = 0; i < 128; ++i) Put32(&b, fat + 4 * i, 0xFFFFFFFF);
  Put32(&b, fat, 0xFFFFFFFD);
  Put32(&b, fat + 4, 0xFFFFFFFE);
  Put32(&b, fat + 8, next_of_2);
  Put32(&b, fat + 12, next_of_3);
  const auto entry = [&](int i, const char* name, uint8_t type, uint32_t child, uint32_t start, uint32_t size) {
    const size_t at = 1024 + 128 * static_cast<size_t>(i);
    size_t n = 0;
    for (; name[n]; ++n) b[at + 2 * n] = name[n];
    Put16(&b, at + 0x40, static_cast<uint16_t>(2 * n + 2));
    b[at + 0x42] = static_cast<char>(type);
    Put32(&b, at + 0x44, 0xFFFFFFFF);
    Put32(&b, at + 0x48, 0xFFFFFFFF);
    Put32(&b, at + 0x4C, child);
    Put32(&b, at + 0x74, start);
    Put32(&b, at + 0x78, size);
  };
  entry(0, "Root Entry", Ole2File::kRoot, 1, 0xFFFFFFFE, 0);
  entry(1, "Data", Ole2File::kStream, 0xFFFFFFFF, 2, data_size);
  for (size_t i = 0; i < 1024; ++i) b[1536 + i] = static_cast<char>('a' + i % 26);
  return b;
}

TEST(Ole2ReaderTest, StreamsFollowTheirChains) {
  const std::string bytes = Compound(3, 0xFFFFFFFE, 600);
  Ole2File file;
  ASSERT_TRUE(file.Open(bytes));
  EXPECT_FALSE(file.damaged());
  const Ole2Entry* data = file.Child(0, "data");
  ASSERT_NE(data, nullptr);
  EXPECT_EQ(data->path, "Data");
  std::string out;
  EXPECT_TRUE(file.Read(*data, 1 << 20, &out));
  EXPECT_EQ(out.size(), 600u);
  EXPECT_EQ(out.substr(0, 3), "abc");
}

TEST(Ole2ReaderTest, LoopsAndShortFilesEndTheChain) {
  // Sector 3 leads back to 2: the stream claims far more than the loop holds.
  const std::string looping = Compound(3, 2, 100000);
  Ole2File file;
  ASSERT_TRUE(file.Open(looping));
  std::string out;
  EXPECT_FALSE(file.Read(*file.Child(0, "Data"), 1 << 20, &out));
  EXPECT_LE(out.size(), 1024u);
  // Cut anywhere: no read past the end.
  for (size_t keep = 0; keep < looping.size(); keep += 97) {
    const std::string head = looping.substr(0, keep);  // the reader keeps a view of it
    Ole2File cut;
    if (!cut.Open(head)) continue;
    for (const Ole2Entry& e : cut.entries()) cut.Read(e, 1 << 20, &out);
  }
}

}  // namespace
}  // namespace zefo
