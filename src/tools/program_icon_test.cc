/*
 * Checks ProgramIconFile on a test program carrying one icon group, on a 64-bit form of that
 * program made by patching its header, and on files that must yield no icon and an empty buffer.
 */
#include "tools/program_icon.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "tools/testing/icon_program.h"

namespace zefo {
namespace {

TEST(ProgramIconTest, AProgramsIconGroupBecomesAnIconFileAndOtherFilesHaveNone) {
  FakeFileSystem fs;
  FileAccess fa(&fs);
  const std::string pe = IconProgramBytes();
  fs.PutFile("C:\\p\\tool.exe", pe);
  Bytes ico;
  ASSERT_TRUE(ProgramIconFile(fa, "C:\\p\\tool.exe", &ico));
  ASSERT_GE(ico.size(), 22u + 40u);
  EXPECT_EQ(Bytes(ico.begin(), ico.begin() + 6), (Bytes{0, 0, 1, 0, 1, 0})) << "one icon";
  EXPECT_EQ(ico[6], 32) << "32 pixels wide";
  EXPECT_EQ(ico[18], 22) << "the image right after the one entry";
  // The size bytes of the entry; the 22 header bytes plus this size must make up the whole file.
  const uint32_t size = ico[14] | ico[15] << 8 | ico[16] << 16;
  EXPECT_EQ(ico.size(), 22u + size);
  EXPECT_EQ(ico[22], 40) << "the image's DIB header";

  // 64-bit programs keep their data directories further on.
  std::string pe64 = pe;
  // Marks the optional header as 64-bit and copies the resource directory entry from its 32-bit
  // place to its 64-bit place, so the icon is found only by reading according to the header's
  // kind.
  pe64[0x58] = 0x0B, pe64[0x59] = 0x02;
  pe64.replace(0x58 + 112 + 16, 8, pe.substr(0x58 + 96 + 16, 8));
  fs.PutFile("C:\\p\\tool64.exe", pe64);
  EXPECT_TRUE(ProgramIconFile(fa, "C:\\p\\tool64.exe", &ico));

  struct Case {
    const char* name;
    std::string bytes;
  } cases[] = {
      {"a script", "@echo off"},
      {"an MZ stub", "MZ" + std::string(100, '\0')},
      {"cut in its resources", pe.substr(0, 0x260)},
      {"no resources", pe.substr(0, 0x58 + 96 + 16) + std::string(8, '\0') + pe.substr(0x58 + 96 + 24)},
  };
  for (const Case& c : cases) {
    fs.PutFile("C:\\p\\x.exe", c.bytes);
    EXPECT_FALSE(ProgramIconFile(fa, "C:\\p\\x.exe", &ico)) << c.name;
    EXPECT_TRUE(ico.empty()) << c.name;
  }
  // A missing file fails when it is opened.
  EXPECT_FALSE(ProgramIconFile(fa, "C:\\p\\missing.exe", &ico));
}

}  // namespace
}  // namespace zefo
