#include "unpack/vba_project.h"

#include <gtest/gtest.h>

namespace zefo {
namespace {

std::string Unhex(const std::string& hex) {
  std::string out;
  for (size_t i = 0; i + 1 < hex.size(); i += 3) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(VbaProjectTest, DecompressesLiteralsAndCopies) {
  struct Case {
    std::string packed, want;
  } cases[] = {
      // Three literals, then a copy of six bytes from three back.
      {Unhex("01 05 b0 08 61 62 63 03 20 "), "abcabcabc"},
      // Twenty literals, then a copy whose offset takes five bits (the chunk holds more than 16 bytes).
      {Unhex("01 18 b0 00 61 62 63 64 65 66 67 68 00 69 6a 6b 6c 6d 6e 6f 70 10 71 72 73 74 02 98 "),
       "abcdefghijklmnopqrstabcde"},
  };
  for (const Case& c : cases) {
    std::string out;
    EXPECT_EQ(DecompressVba(c.packed, 1000, &out), VbaDecoded::kWhole);
    EXPECT_EQ(out, c.want);
  }
}

TEST(VbaProjectTest, BrokenContainersEndInAReason) {
  std::string out;
  EXPECT_EQ(DecompressVba("", 100, &out), VbaDecoded::kDamaged);
  EXPECT_EQ(DecompressVba("\x02", 100, &out), VbaDecoded::kDamaged);
  // A copy from before the chunk's start.
  out.clear();
  EXPECT_EQ(DecompressVba(Unhex("01 03 b0 01 03 20 "), 100, &out), VbaDecoded::kDamaged);
  // A copy longer than the room left.
  out.clear();
  EXPECT_EQ(DecompressVba(Unhex("01 05 b0 08 61 62 63 03 20 "), 5, &out), VbaDecoded::kCut);
  EXPECT_LE(out.size(), 5u);
}

TEST(VbaProjectTest, DirRecordsListModules) {
  const auto record = [](uint16_t id, const std::string& value) {
    std::string r;
    r.push_back(static_cast<char>(id & 0xFF));
    r.push_back(static_cast<char>(id >> 8));
    const uint32_t n = static_cast<uint32_t>(value.size());
    for (int k = 0; k < 4; ++k) r.push_back(static_cast<char>(n >> (8 * k)));
    return r + value;
  };
  std::string dir = record(0x0001, std::string("\x01\0\0\0", 4));
  dir += std::string("\x09\x00\x04\x00\x00\x00\x01\x00\x00\x00\x02\x00", 12);  // the version record, 6 bytes long
  dir += record(0x0019, "Module1") + record(0x001A, "Module1") + record(0x0032, std::string("M\0o\0d\0\x31\0", 8)) +
         record(0x0031, std::string("\x10\0\0\0", 4)) + record(0x002B, "") + record(0x0010, "");
  std::vector<VbaModule> modules;
  ASSERT_TRUE(ReadVbaDir(dir, &modules));
  ASSERT_EQ(modules.size(), 1u);
  EXPECT_EQ(modules[0].name, "Module1");
  EXPECT_EQ(modules[0].stream_name, "Mod1");
  EXPECT_EQ(modules[0].text_offset, 16u);
  modules.clear();
  EXPECT_FALSE(ReadVbaDir(dir.substr(0, 20), &modules));
}

}  // namespace
}  // namespace zefo

namespace zefo {
namespace {

TEST(VbaProjectTest, SourceNormalisedOutsideStrings) {
  EXPECT_EQ(NormaliseVbaSource("Sub AutoOpen()\r\n\tDim X As String   ' A Note\r\n    X = \"Mixed  CASE\" & Chr(65)\r\n"),
            "sub autoopen()\r\n dim x as string ' a note\r\n x = \"Mixed  CASE\" & chr(65)\r\n");
  EXPECT_EQ(NormaliseVbaSource("A \"open\nB"), "a \"open\nb");  // a string ends with its line
}

}  // namespace
}  // namespace zefo
