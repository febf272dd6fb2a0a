/*
 * Builds a throwaway prefix and home under the temp directory, each with a c: drive link and a few
 * program files. It then writes fake proc entries for each case and checks WineProgramHostPath's
 * answer. Checks of IsWineLoader on loader and non-loader names follow.
 */
#include "platform/linux/wine_process.h"

#include <gtest/gtest.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>

namespace zefo {
namespace {

namespace fs = std::filesystem;

TEST(WineProcess, TheProgramOfTheCommandLineIsFoundOnThatProcesssPrefix) {
  const fs::path root = fs::temp_directory_path() / ("zefo-wineproc-" + std::to_string(getpid()));
  const fs::path prefix = root / "pfx", home = root / "home";
  fs::create_directories(prefix / "dosdevices");
  fs::create_directories(prefix / "drive_c/windows/system32");
  fs::create_directories(home / ".wine/dosdevices");
  fs::create_directories(home / ".wine/drive_c/Apps");
  fs::create_symlink("../drive_c", prefix / "dosdevices/c:");
  fs::create_symlink("../drive_c", home / ".wine/dosdevices/c:");
  for (const fs::path& f : {prefix / "drive_c/windows/system32/cmd.exe", prefix / "drive_c/windows/system32/ping.exe",
                            home / ".wine/drive_c/Apps/tool.exe"}) {
    std::ofstream(f) << "MZ";
  }
  // Covers an absolute path with arguments, a bare name that needs .exe, a lowercase drive
  // resolved through HOME's .wine, a missing file, no environment and an empty command line. The
  // explicit lengths keep embedded NULs: 27 characters of path plus \0, /c and \0 make 31.
  const struct {
    std::string cmdline, environ, program;
  } cases[] = {
      {std::string("C:\\windows\\system32\\cmd.exe\0/c\0", 31), "WINEPREFIX=" + prefix.string() + std::string("\0", 1),
       (prefix / "drive_c/windows/system32/cmd.exe").string()},
      {std::string("ping\0-n\0", 8), "WINEPREFIX=" + prefix.string(), (prefix / "drive_c/windows/system32/ping.exe").string()},
      {std::string("c:\\Apps\\tool.exe", 16), std::string("HOME=") + home.string(), (home / ".wine/drive_c/Apps/tool.exe").string()},
      {std::string("C:\\gone.exe", 11), "WINEPREFIX=" + prefix.string(), ""},
      {std::string("C:\\windows\\system32\\cmd.exe", 27), "", ""},
      {"", "WINEPREFIX=" + prefix.string(), ""},
  };
  // Each case gets its own fake process id, starting at 101.
  int id = 100;
  for (const auto& c : cases) {
    const fs::path p = root / "proc" / std::to_string(++id);
    fs::create_directories(p);
    std::ofstream(p / "cmdline", std::ios::binary) << c.cmdline;
    std::ofstream(p / "environ", std::ios::binary) << c.environ;
    EXPECT_EQ(WineProgramHostPath(static_cast<uint32_t>(id), (root / "proc").string()), c.program) << c.cmdline;
  }
  EXPECT_TRUE(IsWineLoader("/usr/lib/wine/wine64"));
  EXPECT_TRUE(IsWineLoader("/usr/lib/wine/wine64-preloader"));
  // wineserver64 is not a loader name, even though it starts the same way.
  EXPECT_FALSE(IsWineLoader("/usr/lib/wine/wineserver64"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zefo
