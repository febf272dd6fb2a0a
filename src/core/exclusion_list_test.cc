/*
 * Tests how items are tidied or refused. A written list, read back, must exclude the host folder
 * behind a machine path, a host path, and an extension in any letter case, while a junk item
 * excludes nothing.
 */
#include "core/exclusion_list.h"

#include <gtest/gtest.h>

#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

TEST(ExclusionList, ItemsAreTidiedOrRefused) {
  struct Case {
    const char* item;
    const char* kept;
  } cases[] = {
      {"/home/ann/vm/", "/home/ann/vm"}, {"//srv//a/./b", "/srv/a/b"}, {"C:\\Games\\", "C:\\Games"},
      {"c:\\x\\..\\y", "C:\\y"},         {"*.iso", "*.iso"},           {"*.", ""},
      {"*./x", ""},                      {"relative/x", ""},           {"", ""},
      {"^/proc/", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(TidyExclusionItem(c.item), c.kept) << c.item;
}

TEST(ExclusionList, MachinePathsExcludeTheirHostFolders) {
  TempMachine m;
  FileAccess fa(&m.fs());
  m.Put("games/x.exe", "x");
  // Put returns the file's machine path, and its first seven characters, "C:\zefo", are the app
  // folder.
  const std::string app = m.Put("zefo/Setting.ini", "").substr(0, 7);  // C:\zefo
  ASSERT_TRUE(WriteExclusionItems(fa, app, {"C:\\games", "/srv/data", "*.ISO", "junk"}));
  const std::vector<std::string> items = ReadExclusionItems(fa, app);
  // All four lines are read back, "junk" included; it is dropped only when the items are added.
  EXPECT_EQ(items.size(), 4u);
  Exclusions e;
  AddExclusionItems(m.fs(), items, &e);
  EXPECT_TRUE(e.Excludes(m.drive_c() + "/games/x.exe"));
  // Paths compare by component, so "gamesx" is not below "games".
  EXPECT_FALSE(e.Excludes(m.drive_c() + "/gamesx/x.exe"));
  EXPECT_TRUE(e.Excludes("/srv/data/a"));
  EXPECT_TRUE(e.Excludes("/m/disk.iso"));
  EXPECT_FALSE(e.Excludes("/m/junk"));
}

}  // namespace
}  // namespace zefo
