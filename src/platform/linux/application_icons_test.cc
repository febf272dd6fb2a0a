/*
 * Checks how an Exec line is reduced to the program it runs, and how ApplicationIcons picks an
 * icon from desktop entries spread over a list of folders, where earlier folders win.
 */
#include "platform/linux/application_icons.h"

#include <gtest/gtest.h>

#include <filesystem>
#include <fstream>

#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

TEST(ApplicationIconsTest, ExecLinesNameTheirProgram) {
  struct Case {
    const char* exec;
    const char* program;
  } cases[] = {
      {"firefox-esr %u", "firefox-esr"},
      {"/usr/bin/nautilus --new-window %U", "/usr/bin/nautilus"},
      {"\"/opt/My Tools/tool\" --x", "/opt/My Tools/tool"},
      {"env LANG=C GDK_BACKEND=x11 /usr/bin/app %F", "/usr/bin/app"},
      {"env -u X prog", "prog"},
      {"", ""},
  };
  for (const Case& c : cases) EXPECT_EQ(ExecProgram(c.exec), c.program) << c.exec;
}

TEST(ApplicationIconsTest, TheFirstEntryThatRunsAProgramGivesItsIcon) {
  TempMachine machine;  // a throw-away folder
  const std::string user = machine.prefix() + "/user", system = machine.prefix() + "/system";
  std::filesystem::create_directories(user);
  std::filesystem::create_directories(system);
  std::ofstream(user + "/editor.desktop") << "[Desktop Entry]\nName=Editor\nExec=/usr/bin/editor %F\nIcon=my-editor\n";
  std::ofstream(system + "/editor.desktop") << "[Desktop Entry]\nExec=editor\nIcon=system-editor\n";
  std::ofstream(system + "/viewer.desktop")
      << "[Desktop Entry]\nExec=sh -c viewer\nTryExec=viewer\nIcon=/usr/share/pixmaps/viewer.png\n"
         "[Desktop Action New]\nExec=other\nIcon=other\n";
  std::ofstream(system + "/noicon.desktop") << "[Desktop Entry]\nExec=plain\n";
  // The third folder does not exist, and reading goes on without it.
  ApplicationIcons icons({user, system, machine.prefix() + "/missing"});
  // The host path's folder matches neither Exec path: only the file name editor is compared, and
  // the user folder is listed first, so my-editor wins over system-editor.
  EXPECT_EQ(icons.IconOf("/usr/lib/editor/editor"), "my-editor") << "by file name, the user's entry first";
  // Exec=sh -c viewer names sh, so only TryExec=viewer can match this program.
  EXPECT_EQ(icons.IconOf("/usr/bin/viewer"), "/usr/share/pixmaps/viewer.png") << "by TryExec";
  EXPECT_EQ(icons.IconOf("/usr/bin/other"), "") << "an action's Exec is not the entry's";
  // An entry whose Exec matches but that has no Icon key gives no icon.
  EXPECT_EQ(icons.IconOf("/usr/bin/plain"), "");
  EXPECT_EQ(icons.IconOf("/usr/bin/unknown"), "");
}

}  // namespace
}  // namespace zefo
