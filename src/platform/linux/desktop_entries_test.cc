/*
 * Exercises DesktopEntries in folders under a per-process temporary folder, with a shell script as
 * the program. The script sits at a path containing a space, a single quote and double quotes, and
 * records its arguments one per line. The tests check that the helper script passes shell-heavy
 * file names on as plain data. They also check that uca.xml keeps other actions and survives
 * repeated installs, that autostart shows in State, and the exact Exec quoting.
 */
#include "platform/linux/desktop_entries.h"

#include <gtest/gtest.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

namespace zefo {
namespace {

namespace fs = std::filesystem;

std::string Read(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

struct DesktopEntriesTest : ::testing::Test {
  DesktopEntriesTest() {
    fs::create_directories(root);
    // A stand-in for the program that writes the arguments it got, one a line.
    program = root + "/bin dir/zefo's \"prog\"";
    fs::create_directories(root + "/bin dir");
    // The script writes to root/args, which the test reads back after the child exits.
    std::ofstream(program) << "#!/bin/sh\nfor a in \"$@\"; do printf '%s\\n' \"$a\"; done > \"" << root << "/args\"\n";
    chmod(program.c_str(), 0755);
  }
  ~DesktopEntriesTest() override { fs::remove_all(root); }
  // The process id keeps concurrent runs of the test binary apart.
  std::string root = fs::temp_directory_path() / ("zefo-desktop-" + std::to_string(getpid()));
  std::string program;
};

TEST_F(DesktopEntriesTest, TheActionsStartTheProgramWithTheBarTerminatedListAndNoFileNameRunsAsACommand) {
  DesktopEntries entries(program, root + "/data", root + "/config");
  entries.SetFileManagerActions(true);
  for (const std::string& f : entries.ActionFiles()) EXPECT_TRUE(fs::exists(f)) << f;
  // The Nautilus script, as the file manager runs it: the selection as arguments, in the folder.
  fs::create_directories(root + "/work");
  // Holds a space, a semicolon, command substitution, backticks, both quote kinds and a bar. Any
  // shell parsing of the name would split it or create the file pwned.
  const std::string evil = "a b;$(touch pwned)`id`'\"|x";
  // Forked so that chdir does not move the test process; the relative name must be resolved
  // against root/work.
  const pid_t child = fork();
  if (child == 0) {
    if (chdir((root + "/work").c_str()) != 0) _exit(126);
    const std::string script = entries.ActionFiles()[0];
    execl(script.c_str(), script.c_str(), evil.c_str(), "/abs/file.exe", static_cast<char*>(nullptr));
    // 127 marks an exec failure and 126 a failed chdir; either fails the exit check below.
    _exit(127);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  // Exactly two arguments: /S, then the relative name joined to the working folder, with each path
  // followed by a bar.
  EXPECT_EQ(Read(root + "/args"), "/S\n" + root + "/work/" + evil + "|/abs/file.exe|\n");
  EXPECT_FALSE(fs::exists(root + "/work/pwned"));

  const std::string nemo = Read(entries.ActionFiles()[1]);
  EXPECT_NE(nemo.find("Exec=" + DesktopExecArgument(entries.HelperScript()) + " %F\n"), std::string::npos) << nemo;
  entries.SetFileManagerActions(false);
  for (const std::string& f : entries.ActionFiles()) EXPECT_FALSE(fs::exists(f)) << f;
  EXPECT_FALSE(fs::exists(entries.HelperScript()));
}

TEST_F(DesktopEntriesTest, ThunarsOtherActionsStayAndAFileThatIsNoActionListIsLeftAlone) {
  DesktopEntries entries(program, root + "/data", root + "/config");
  fs::create_directories(root + "/config/Thunar");
  const std::string theirs = "<?xml version=\"1.0\"?>\n<actions>\n<action><name>Open Terminal</name>"
                             "<unique-id>1-1</unique-id><command>x-terminal %f</command></action>\n</actions>\n";
  std::ofstream(entries.ThunarActions()) << theirs;
  entries.SetFileManagerActions(true);
  entries.SetFileManagerActions(true);  // twice: still one action of ours
  const std::string both = Read(entries.ThunarActions());
  EXPECT_NE(both.find("Open Terminal"), std::string::npos);
  // Equal first and last positions mean the id occurs at most once.
  EXPECT_EQ(both.find("zefo-antivirus-plus-scan"), both.rfind("zefo-antivirus-plus-scan"));
  entries.SetFileManagerActions(false);
  // Removal restores the original byte for byte, line feeds included.
  EXPECT_EQ(Read(entries.ThunarActions()), theirs);

  std::ofstream(entries.ThunarActions()) << "not xml";
  entries.SetFileManagerActions(true);
  // A file without </actions> is neither replaced nor added to.
  EXPECT_EQ(Read(entries.ThunarActions()), "not xml");
}

TEST_F(DesktopEntriesTest, TheAutostartEntryStartsTheProgramWithU) {
  DesktopEntries entries(program, root + "/data", root + "/config");
  entries.SetAutostart(true);
  const std::string entry = Read(entries.AutostartFile());
  EXPECT_NE(entry.find("Exec=" + DesktopExecArgument(program) + " /U\n"), std::string::npos) << entry;
  EXPECT_EQ(entries.State(), std::vector<std::string>{"autostart: " + entries.AutostartFile()});
  entries.SetAutostart(false);
  EXPECT_FALSE(fs::exists(entries.AutostartFile()));
}

TEST(DesktopExecArgument, QuotesAsTheEntryFormatAsks) {
  EXPECT_EQ(DesktopExecArgument("/usr/bin/zefo"), "\"/usr/bin/zefo\"");
  // Each backslash-escaped character ends with two backslashes after the second pass, while % is
  // only doubled.
  EXPECT_EQ(DesktopExecArgument("/a b/$x`\"%"), "\"/a b/\\\\$x\\\\`\\\\\"%%\"");
  EXPECT_EQ(DesktopExecArgument("/a\\b"), "\"/a\\\\\\\\b\"");
  EXPECT_EQ(DesktopExecArgument("/a\nb"), "");
  EXPECT_EQ(ShellQuoted("it's"), "'it'\\''s'");
}

}  // namespace
}  // namespace zefo
