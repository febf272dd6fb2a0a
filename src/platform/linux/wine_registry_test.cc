/*
 * Exercises WineRegistry against a throwaway prefix from TempMachine: how roots map to hives, the
 * text new hives start with, link keys, refusing writes while a server is reported, unreadable
 * hives, and the locked atomic write path. Each test builds its own registry with a probe that
 * reports no server, except the test that checks that case. The crash and concurrency tests fork
 * children to write the prefix, and the parent checks the hive afterwards.
 */
#include "platform/linux/wine_registry.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <sstream>

#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

using R = RegistryRootId;

// Encodes ASCII as the UTF-16LE bytes of a REG_SZ, terminating NUL included: each char is followed
// by a zero byte, and ascii + '\0' adds the NUL itself, so "a" becomes 'a',0,0,0, four bytes.
RegistryValue Sz(const std::string& ascii) {
  std::string b;
  for (char c : ascii + '\0') {
    b.push_back(c);
    b.push_back('\0');
  }
  return {kRegSz, b};
}

std::string FileText(const std::string& path) {
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  return s.str();
}

WineRegistry::ServerProbe NoServer() {
  return [](const std::string&) { return false; };
}

TEST(WineRegistryTest, RootsMapToTheirHivesAndNewHivesStartAsWineWritesThem) {
  TempMachine machine;
  WineRegistry reg(machine.prefix(), NoServer());
  ASSERT_TRUE(reg.SetValue(R::kCurrentUser, "Software\\Zefo", "A", Sz("a")));
  ASSERT_TRUE(reg.SetValue(R::kClassesRoot, "CLSID\\{1}", "", Sz("lib")));
  ASSERT_TRUE(reg.SetValue(R::kUsers, ".DEFAULT\\Control Panel", "X", Sz("x")));
  const std::string user = FileText(machine.prefix() + "/user.reg");
  EXPECT_EQ(user.substr(0, user.find("\n\n[")),
            "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\User\\\\S-1-5-21-0-0-0-1000\n\n#arch=win64");
  EXPECT_NE(FileText(machine.prefix() + "/system.reg").find("[Software\\\\Classes\\\\CLSID\\\\{1}] "), std::string::npos);
  EXPECT_NE(FileText(machine.prefix() + "/userdef.reg").find("[Control Panel] "), std::string::npos);

  // Names match regardless of letter case, and the SID under HKU reaches the same user.reg that
  // HKCU wrote.
  EXPECT_EQ(reg.GetValue(R::kUsers, "S-1-5-21-0-0-0-1000\\software\\zefo", "a")->data, Sz("a").data);
  EXPECT_EQ(reg.GetValue(R::kLocalMachine, "Software\\Classes\\CLSID\\{1}", "")->data, Sz("lib").data);
  EXPECT_EQ(reg.SubKeys(R::kClassesRoot, "CLSID"), std::vector<std::string>{"{1}"});
  EXPECT_EQ(reg.SubKeys(R::kUsers, ""), (std::vector<std::string>{".Default", "S-1-5-21-0-0-0-1000"}));
  // Under HKU only .Default and the user's SID map to hives, so another SID can be neither written
  // nor found.
  EXPECT_FALSE(reg.SetValue(R::kUsers, "S-1-5-18\\X", "A", Sz("a"))) << "no hive holds another user";
  EXPECT_FALSE(reg.KeyExists(R::kUsers, "S-1-5-18"));

  ASSERT_TRUE(reg.DeleteValue(R::kCurrentUser, "Software\\Zefo", "A"));
  EXPECT_FALSE(reg.GetValue(R::kCurrentUser, "Software\\Zefo", "A"));
  // Deleting a key's last value keeps the key, and deleting the key keeps its parent.
  EXPECT_TRUE(reg.KeyExists(R::kCurrentUser, "Software\\Zefo"));
  ASSERT_TRUE(reg.DeleteKey(R::kCurrentUser, "Software\\Zefo"));
  EXPECT_FALSE(reg.KeyExists(R::kCurrentUser, "Software\\Zefo"));
  EXPECT_TRUE(reg.KeyExists(R::kCurrentUser, "Software"));
}

TEST(WineRegistryTest, SymbolicLinksInsideTheHiveAreFollowed) {
  TempMachine machine;
  std::ofstream(machine.prefix() + "/system.reg")
      << "WINE REGISTRY Version 2\n;; All keys relative to REGISTRY\\\\Machine\n\n#arch=win64\n\n"
         "[System\\\\ControlSet001\\\\Control] 1\n#time=1\n\"A\"=\"1\"\n\n"
         "[System\\\\CurrentControlSet] 1\n#time=1\n#link\n"
         "\"SymbolicLinkValue\"=hex(6):5c,00,52,00,45,00,47,00,49,00,53,00,54,00,52,00,59,00,5c,00,4d,00,61,00,63,00,"
         "68,00,69,00,6e,00,65,00,5c,00,53,00,79,00,73,00,74,00,65,00,6d,00,5c,00,43,00,6f,00,6e,00,74,00,72,00,6f,00,"
         "6c,00,53,00,65,00,74,00,30,00,30,00,31,00\n";
  WineRegistry reg(machine.prefix(), NoServer());
  // The assertions expect reads and writes through CurrentControlSet to land in ControlSet001,
  // whatever the letter case of SYSTEM or System.
  EXPECT_EQ(reg.GetValue(R::kLocalMachine, "SYSTEM\\CurrentControlSet\\Control", "A")->data, Sz("1").data);
  ASSERT_TRUE(reg.SetValue(R::kLocalMachine, "System\\CurrentControlSet\\Control", "B", Sz("2")));
  EXPECT_EQ(reg.GetValue(R::kLocalMachine, "System\\ControlSet001\\Control", "B")->data, Sz("2").data);
}

TEST(WineRegistryTest, WhileAWineServerHoldsThePrefixWritesFailAndTheHiveStays) {
  TempMachine machine;
  bool running = false;
  // The probe reads running by reference, so setting it later makes the same registry see a
  // server.
  WineRegistry reg(machine.prefix(), [&](const std::string&) { return running; });
  ASSERT_TRUE(reg.SetValue(R::kCurrentUser, "K", "A", Sz("a")));
  const std::string before = FileText(machine.prefix() + "/user.reg");
  running = true;
  EXPECT_FALSE(reg.SetValue(R::kCurrentUser, "K", "A", Sz("b")));
  EXPECT_FALSE(reg.DeleteValue(R::kCurrentUser, "K", "A"));
  EXPECT_FALSE(reg.DeleteKey(R::kCurrentUser, "K"));
  EXPECT_FALSE(reg.CreateKey(R::kCurrentUser, "K2"));
  EXPECT_EQ(FileText(machine.prefix() + "/user.reg"), before);
  EXPECT_EQ(reg.GetValue(R::kCurrentUser, "K", "A")->data, Sz("a").data) << "reads go on";
}

TEST(WineRegistryTest, AHiveThatCannotBeReadIsNeverReplaced) {
  TempMachine machine;
  // Something that is there but no readable file: a FIFO, which must not block the read either.
  const std::string hive = machine.prefix() + "/user.reg";
  // The FIFO sits where the hive should be; the read must fail without waiting for a writer, and
  // the failed write must not rename a new file over it.
  ASSERT_EQ(mkfifo(hive.c_str(), 0644), 0);
  WineRegistry reg(machine.prefix(), NoServer());
  EXPECT_FALSE(reg.GetValue(R::kCurrentUser, "K", "B"));
  EXPECT_FALSE(reg.SetValue(R::kCurrentUser, "K", "B", Sz("b")));
  struct stat st;
  ASSERT_EQ(stat(hive.c_str(), &st), 0);
  EXPECT_TRUE(S_ISFIFO(st.st_mode)) << "left as it was";
}

// A process killed between any two steps of a hive write leaves the old or the new hive.
TEST(WineRegistryCrashTest, AKillBetweenAnyTwoStepsLeavesTheOldOrTheNewHive) {
  // Each k kills the child at a different write step. Every step from 1 to 5 must be reached,
  // because the parent asserts that the child died by a signal and did not reach _exit.
  for (int k = 1; k <= 5; ++k) {
    TempMachine machine;
    {
      WineRegistry reg(machine.prefix(), NoServer());
      // Seeds 200 values so that the later count of 200 checks the whole old or new hive survived,
      // not only v7.
      for (int i = 0; i < 200; ++i) ASSERT_TRUE(reg.SetValue(R::kCurrentUser, "K", "v" + std::to_string(i), Sz("old")));
    }
    const pid_t child = fork();
    if (child == 0) {
      WineRegistry reg(machine.prefix(), NoServer(), [k](int step) {
        // SIGKILL ends the child at once, with no destructors or cleanup, as a crash would.
        if (step == k) raise(SIGKILL);
      });
      reg.SetValue(R::kCurrentUser, "K", "v7", Sz("new"));
      _exit(0);
    }
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    ASSERT_TRUE(WIFSIGNALED(status)) << k;
    WineRegistry reg(machine.prefix(), NoServer());
    const std::optional<RegistryValue> v = reg.GetValue(R::kCurrentUser, "K", "v7");
    ASSERT_TRUE(v) << "step " << k;
    EXPECT_TRUE(v->data == Sz("old").data || v->data == Sz("new").data);
    EXPECT_EQ(v->data == Sz("new").data, k == 5) << "the new hive is in place once renamed";
    // The count stays at 200 because the killed write only replaces v7 and adds no value.
    EXPECT_EQ(reg.Values(R::kCurrentUser, "K").size(), 200u) << "step " << k;
    // The next write goes through, over whatever the killed one left.
    EXPECT_TRUE(reg.SetValue(R::kCurrentUser, "K", "after", Sz("x")));
    EXPECT_EQ(reg.Values(R::kCurrentUser, "K").size(), 201u);
  }
}

TEST(WineRegistryTest, TwoProcessesWritingAtOnceKeepEachOthersValues) {
  TempMachine machine;
  pid_t children[2];
  for (int c = 0; c < 2; ++c) {
    children[c] = fork();
    if (children[c] == 0) {
      WineRegistry reg(machine.prefix(), NoServer());
      bool ok = true;
      // Each child writes 40 names of its own. SetValue comes first in the &&, so every write
      // still runs after one fails, and the exit code reports whether any failed.
      for (int i = 0; i < 40; ++i) ok = reg.SetValue(R::kCurrentUser, "Shared", std::to_string(c) + "-" + std::to_string(i), Sz("x")) && ok;
      _exit(ok ? 0 : 1);
    }
  }
  for (pid_t child : children) {
    int status = 0;
    ASSERT_EQ(waitpid(child, &status, 0), child);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  WineRegistry reg(machine.prefix(), NoServer());
  // 80 values, 40 from each child, show that no write replaced the hive without the other child's
  // values.
  EXPECT_EQ(reg.Values(R::kCurrentUser, "Shared").size(), 80u);
}

}  // namespace
}  // namespace zefo
