/*
 * Seeds a user folder twice from a shipped folder, both under the temporary folder and named by
 * process id. The first seed copies every file and makes Quarantine. Before the second, the user
 * edits Setting.ini and a newer database ships. The second seed keeps the settings, replaces the
 * database and leaves no .part file.
 */
#include "platform/linux/app_folder.h"

#include <gtest/gtest.h>

#include <chrono>
#include <filesystem>
#include <fstream>

namespace zefo {
namespace {
namespace fs = std::filesystem;

std::string Read(const fs::path& p) {
  std::ifstream in(p);
  return std::string(std::istreambuf_iterator<char>(in), {});
}
void Write(const fs::path& p, const std::string& text) {
  fs::create_directories(p.parent_path());
  std::ofstream(p) << text;
}

TEST(AppFolder, SeedsMissingFilesKeepsSettingsAndTakesANewerDatabase) {
  const fs::path root = fs::temp_directory_path() / ("zefo-appfolder-" + std::to_string(getpid()));
  fs::remove_all(root);
  const fs::path shipped = root / "share", user = root / "user";
  Write(shipped / "VirDb/db1.dbC", "db v1");
  Write(shipped / "Setting.ini", "defaults");
  Write(shipped / "sounds/Scan_Complete.wav", "wav");
  SeedAppFolder(user, shipped);
  EXPECT_EQ(Read(user / "VirDb/db1.dbC"), "db v1");
  EXPECT_EQ(Read(user / "sounds/Scan_Complete.wav"), "wav");
  EXPECT_TRUE(fs::is_directory(user / "Quarantine"));

  Write(user / "Setting.ini", "mine");
  Write(shipped / "Setting.ini", "new defaults");
  Write(shipped / "VirDb/db1.dbC", "db v2");
  // The shipped database is dated an hour after the user's copy, so it counts as newer whatever
  // the clock's resolution.
  fs::last_write_time(shipped / "VirDb/db1.dbC", fs::last_write_time(user / "VirDb/db1.dbC") + std::chrono::hours(1));
  SeedAppFolder(user, shipped);
  EXPECT_EQ(Read(user / "Setting.ini"), "mine");
  EXPECT_EQ(Read(user / "VirDb/db1.dbC"), "db v2");
  EXPECT_FALSE(fs::exists(user / "VirDb/db1.dbC.part"));
  fs::remove_all(root);
}

}  // namespace
}  // namespace zefo
