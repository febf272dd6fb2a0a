/*
 * Tests ParseMaps on a hand-written maps text, ReadProcText on a live and a missing /proc file,
 * and LinuxProcesses on the test's own process with a temporary machine's file system.
 */
#include "platform/linux/linux_processes.h"
#include "platform/linux/proc_text.h"

#include <gtest/gtest.h>

#include <unistd.h>

#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

TEST(ParseMaps, EachFileOnceWithItsFirstRun) {
  // Anonymous, [heap], deleted and data-only lines must drop out. The space in "my lib.so" stays
  // because the path runs from the first slash to the end of the line.
  const std::string maps =
      "00400000-00401000 r--p 00000000 fe:00 100 /usr/bin/prog\n"
      "00401000-00405000 r-xp 00001000 fe:00 100 /usr/bin/prog\n"
      "00600000-00601000 rw-p 00000000 00:00 0 \n"
      "01000000-01021000 rw-p 00000000 00:00 0                          [heap]\n"
      "7f0000000000-7f0000002000 r--p 00000000 fe:00 200 /usr/lib/libc.so.6\n"
      "7f0000002000-7f0000003000 r-xp 00002000 fe:00 200 /usr/lib/libc.so.6\n"
      "7f0000010000-7f0000011000 rw-p 00000000 fe:00 300 /tmp/gone.so (deleted)\n"
      "7f0000020000-7f0000021000 r--p 00000000 fe:00 400 /usr/lib/my lib.so\n"
      "7f0000021000-7f0000022000 r-xp 00001000 fe:00 400 /usr/lib/my lib.so\n"
      "7f0000030000-7f0000031000 rw-p 00003000 fe:00 200 /usr/lib/libc.so.6\n"
      "7f0000040000-7f0000140000 r--p 00000000 fe:00 500 /usr/lib/locale/locale-archive\n"
      "7f0000140000-7f0000150000 r--s 00000000 fe:00 600 /var/cache/fontconfig/x.cache-8\n"
      "7f0000150000-7f0000160000 r--p 00000000 fe:00 700 /usr/share/fonts/DejaVuSans.ttf\n"
      "garbage\n";
  const std::vector<ModuleInfo> m = ParseMaps(maps);
  ASSERT_EQ(m.size(), 3u) << "data files (locale, cache, font) are no modules";
  EXPECT_EQ(m[0].path, "/usr/bin/prog");
  EXPECT_EQ(m[0].base, 0x400000u);
  // 0x400000-0x401000 and 0x401000-0x405000 are adjacent, so they add up to 0x1000 + 0x4000.
  EXPECT_EQ(m[0].size, 0x5000u);
  EXPECT_EQ(m[1].path, "/usr/lib/libc.so.6");
  // libc's first run covers 0x2000 + 0x1000. Its rw-p region at 0x7f0000030000 follows another
  // file's lines and is not adjacent.
  EXPECT_EQ(m[1].size, 0x3000u) << "a later mapping of the same file adds nothing";
  EXPECT_EQ(m[2].path, "/usr/lib/my lib.so");
  EXPECT_EQ(m[2].size, 0x2000u);
}

TEST(ProcText, ReadsAProcFileWholeAndAnswersFalseForOneThatIsGone) {
  std::string text;
  ASSERT_TRUE(ReadProcText("/proc/self/maps", &text));
  EXPECT_FALSE(text.empty());
  EXPECT_EQ(text.back(), '\n');
  // A failed read must also leave the text empty.
  EXPECT_FALSE(ReadProcText("/proc/999999999/stat", &text));
  EXPECT_TRUE(text.empty());
}

TEST(LinuxProcesses, OwnProcessIsListedWithItsProgramAndModules) {
  TempMachine machine;
  LinuxProcesses processes(&machine.fs());
  const uint32_t self = processes.CurrentProcessId();
  bool found = false;
  for (const ProcessInfo& p : processes.List()) found |= p.id == self && !p.image_path.empty();
  EXPECT_TRUE(found);
  const std::vector<ModuleInfo> modules = processes.Modules(self);
  ASSERT_FALSE(modules.empty());
  // Module paths must already be machine paths that begin with a drive.
  EXPECT_EQ(modules[0].path.substr(0, 3), "Z:\\") << "machine paths";
  EXPECT_TRUE(processes.Modules(0).empty());
}

}  // namespace
}  // namespace zefo
