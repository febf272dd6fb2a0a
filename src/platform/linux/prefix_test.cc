/*
 * Tests UserShellFolders and EnsurePrefix against a throwaway home whose user-dirs.dirs names some
 * existing folders, the home itself and one folder that is absent. The fixture points HOME, USER
 * and XDG_CONFIG_HOME at that home for each test and puts the old environment back afterwards. The
 * tests cover a fresh prefix, a prefix whose shell folders were made empty with no links, and a
 * prefix that carries a .update-timestamp file.
 */
#include "platform/linux/prefix.h"

#include <gtest/gtest.h>
#include <stdlib.h>

#include <filesystem>
#include <fstream>
#include <optional>

namespace zefo {
namespace {

namespace fs = std::filesystem;

// A home of the test's own with XDG user folders, and the environment pointing at it.
class PrefixTest : public ::testing::Test {
 protected:
  // mkdtemp replaces the XXXXXX in place, which is why it gets tmpl.data(); ASSERT_TRUE stops the
  // test when no folder could be made. Bilder stands in for Pictures to show that a named folder
  // is read from the file rather than from its default name.
  void SetUp() override {
    std::string tmpl = (fs::temp_directory_path() / "zefo-prefix-XXXXXX").string();
    ASSERT_TRUE(mkdtemp(tmpl.data()));
    root_ = tmpl;
    home_ = root_ + "/home";
    for (const char* f : {"Documents", "Desktop", "Music", "Bilder"}) fs::create_directories(home_ + "/" + f);
    fs::create_directories(home_ + "/.config");
    std::ofstream(home_ + "/.config/user-dirs.dirs")
        << "# written by xdg-user-dirs-update\n"
        << "XDG_DESKTOP_DIR=\"$HOME/Desktop\"\n"
        << "XDG_DOWNLOAD_DIR=\"$HOME\"\n"  // switched off: the home itself is never linked
        << "XDG_PICTURES_DIR=\"" << home_ << "/Bilder\"\n"
        << "XDG_VIDEOS_DIR=\"$HOME/Videos\"\n";  // named, but not there
    // An unset variable is saved as nullopt, so TearDown can tell whether to restore a value or
    // unset it again.
    for (const char* v : {"HOME", "XDG_CONFIG_HOME", "USER"}) {
      const char* old = getenv(v);
      saved_.emplace_back(v, old ? std::optional<std::string>(old) : std::nullopt);
    }
    setenv("HOME", home_.c_str(), 1);
    // With XDG_CONFIG_HOME unset, the lookup must fall back to ~/.config inside the test home.
    unsetenv("XDG_CONFIG_HOME");
    // The tests expect the prefix user folder to be drive_c/users/ann, which is what Target reads.
    setenv("USER", "ann", 1);
  }
  void TearDown() override {
    for (const auto& [name, value] : saved_) {
      if (value) setenv(name.c_str(), value->c_str(), 1);
      else unsetenv(name.c_str());
    }
    fs::remove_all(root_);
  }

  // Returns the symlink's stored target, not resolved; it is empty both for a real folder and for
  // a missing entry.
  std::string Target(const std::string& prefix, const std::string& name) {
    const fs::path p = prefix + "/drive_c/users/ann/" + name;
    return fs::is_symlink(p) ? fs::read_symlink(p).string() : std::string();
  }

  std::string root_, home_;
  std::vector<std::pair<std::string, std::optional<std::string>>> saved_;
};

TEST_F(PrefixTest, ShellFoldersAreTheUsersXdgFolders) {
  const std::vector<ShellFolder> folders = UserShellFolders();
  // All six shell folders come back in fixed order; an empty host means the prefix keeps its own
  // folder.
  ASSERT_EQ(folders.size(), 6u);
  const std::vector<std::pair<std::string, std::string>> expected = {
      {"Documents", home_ + "/Documents"},   // not named: the default
      {"Desktop", home_ + "/Desktop"},
      {"Downloads", ""},                     // the home itself
      {"Music", home_ + "/Music"},
      {"Pictures", home_ + "/Bilder"},
      {"Videos", ""},                        // missing
  };
  for (size_t i = 0; i < folders.size(); ++i) {
    EXPECT_EQ(folders[i].name, expected[i].first);
    EXPECT_EQ(folders[i].host, expected[i].second) << folders[i].name;
  }
}

TEST_F(PrefixTest, ANewPrefixLinksTheShellFolders) {
  const std::string prefix = root_ + "/machine";
  ASSERT_TRUE(EnsurePrefix(prefix).ok());
  EXPECT_EQ(Target(prefix, "Documents"), home_ + "/Documents");
  EXPECT_EQ(Target(prefix, "Desktop"), home_ + "/Desktop");
  EXPECT_EQ(Target(prefix, "Pictures"), home_ + "/Bilder");
  // Downloads and Videos have no host folder, so they must be real folders and not links.
  for (const char* own : {"Downloads", "Videos"}) {
    EXPECT_EQ(Target(prefix, own), "") << own;
    EXPECT_TRUE(fs::is_directory(prefix + "/drive_c/users/ann/" + own)) << own;
  }
  // A file saved in the user's folder is in the machine's documents folder.
  std::ofstream(home_ + "/Documents/letter.txt") << "x";
  // The file was written after EnsurePrefix, so it can only show up here through the Documents
  // link.
  EXPECT_TRUE(fs::exists(prefix + "/drive_c/users/ann/Documents/letter.txt"));
}

// The first call, with empty hosts, leaves plain folders. The second, with the user's real
// folders, turns the still empty Documents into a link, keeps Desktop because it holds a file, and
// adds Music, which was missing.
TEST_F(PrefixTest, AnOlderPrefixOfThisProgramGetsItsLinksButKeepsWhatItHolds) {
  const std::string prefix = root_ + "/machine";
  const std::vector<ShellFolder> own = {{"Documents", ""}, {"Desktop", ""}};
  ASSERT_TRUE(EnsurePrefix(prefix, own).ok());
  std::ofstream(prefix + "/drive_c/users/ann/Desktop/kept.txt") << "x";
  ASSERT_TRUE(EnsurePrefix(prefix).ok());
  EXPECT_EQ(Target(prefix, "Documents"), home_ + "/Documents") << "an empty folder becomes the link";
  EXPECT_EQ(Target(prefix, "Desktop"), "") << "a folder with files stays";
  EXPECT_TRUE(fs::exists(prefix + "/drive_c/users/ann/Desktop/kept.txt"));
  EXPECT_EQ(Target(prefix, "Music"), home_ + "/Music") << "a missing one is made";
}

// The .update-timestamp file marks the prefix as one Wine has updated, so even the empty Documents
// folder must stay a plain folder.
TEST_F(PrefixTest, AWinePrefixKeepsItsFolders) {
  const std::string prefix = root_ + "/wine";
  ASSERT_TRUE(EnsurePrefix(prefix, {{"Documents", ""}}).ok());
  std::ofstream(prefix + "/.update-timestamp") << "1700000000\n";
  ASSERT_TRUE(EnsurePrefix(prefix).ok());
  EXPECT_EQ(Target(prefix, "Documents"), "");
  EXPECT_TRUE(fs::is_directory(prefix + "/drive_c/users/ann/Documents"));
}

}  // namespace
}  // namespace zefo
