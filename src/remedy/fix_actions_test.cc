/*
 * Tests the detection-list fixes, their status texts and history words, the commands behind the
 * list's menu and buttons, Explore File, and the ending of processes that run a detected file.
 * Most tests share one fixture: a fake disk with a quarantine folder, a store over it, fake
 * processes and a counter label, all wired into a FixEnvironment. A test adds rows by path, runs
 * FixResultList with a scope and a mode, then checks each row's icon and status, the files left
 * and the counter.
 */
#include "remedy/fix_actions.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <fstream>
#include <thread>

#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_processes.h"
#include "platform/linux/linux_processes.h"
#include "platform/machine_path.h"
#include "platform/testing/temp_machine.h"
#include "platform/testing/test_child.h"
#include "remedy/kill_processes.h"
#include "scan/list_layouts.h"
#include "scan/list_menus.h"

namespace zefo {
namespace {

// Stands in for the "Detected" label and keeps the last label set, so a test can read the count
// and colour a fix left.
class Counter : public LabelHandle {
 public:
  Label Get() override { return label; }
  void Set(const Label& l) override { label = l; }
  Label label{"0 File[s]", kBlack};
};

// The store sits under "C:\\app", so its quarantine folder is "C:\\app\\Quarantine", which the
// constructor creates on the fake disk.
class FixTest : public ::testing::Test {
 protected:
  FixTest() {
    fs_.PutFolder("C:\\app\\Quarantine");
    list_.ApplyLayout(LayoutOf(ListId::kMal));
    env_.fs = &fs_;
    env_.quarantine = &store_;
    env_.processes = &processes_;
    env_.detected = &counter_;
  }
  // Column 2 holds the path; the counter is then set to the row count in red, so three rows give
  // "3 File[s]".
  void AddRows(const std::vector<std::string>& paths) {
    for (const std::string& p : paths) list_.AddDetectionRow({"V", p, "1"}, kScrollAfterRows);
    counter_.label = {std::to_string(list_.RowCount()) + " File[s]", kRed};
  }
  // Icon number and column 4 status per row: "1 Success !", "2 Can't Fix it !", "3 Invalid File
  // !".
  std::vector<std::string> Statuses() {
    std::vector<std::string> s;
    for (const ListRow& r : list_.Rows()) s.push_back(std::to_string(r.icon) + " " + r.Column(4));
    return s;
  }

  FakeFileSystem fs_;
  FileAccess fa_{&fs_};
  QuarantineStore store_{&fa_, "C:\\app"};
  FakeProcesses processes_;
  Counter counter_;
  ResultList list_;
  FixEnvironment env_;
};

TEST_F(FixTest, AllRowsDeleteTicksExistingRowsAndWritesOutcomes) {
  fs_.PutFile("C:\\a.exe", "x");
  fs_.PutFile("C:\\locked.exe", "x");
  // Deletes of any path containing "locked" fail, so that file survives its delete.
  fs_.fail_hook = [](const std::string& op, const std::string& path) {
    return op == "delete" && path.find("locked") != std::string::npos;
  };
  AddRows({"C:\\a.exe", "C:\\gone.exe", "C:\\locked.exe"});
  FixResultList(FixScope::kAllRows, list_, FixMode::kDelete, env_);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"1 Success !", "3 Invalid File !", "2 Can't Fix it !"}));
  // Only rows whose file exists are ticked; gone.exe stays unticked.
  EXPECT_TRUE(list_.Row(0).checked && list_.Row(2).checked);
  EXPECT_FALSE(list_.Row(1).checked);
  EXPECT_TRUE(list_.Row(2).selected);  // single selection: the last one ticked
  EXPECT_FALSE(FileExists(fs_, "C:\\a.exe"));
  EXPECT_TRUE(FileExists(fs_, "C:\\locked.exe"));
  // Only the one Deleted outcome counts down, so 3 becomes 2 and the label stays red.
  EXPECT_EQ(counter_.label, (Label{"2 File[s]", kRed}));
}

TEST_F(FixTest, CheckedRowsOnlyAndTheCounterStopsAtZero) {
  fs_.PutFile("C:\\a.exe", "x");
  fs_.PutFile("C:\\b.exe", "x");
  AddRows({"C:\\a.exe", "C:\\b.exe"});
  // With no row ticked, the checked scope changes nothing: the rows keep the status they were
  // added with.
  FixResultList(FixScope::kCheckedRows, list_, FixMode::kDelete, env_);  // none ticked
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"0 Valid\\ Not Deleted", "0 Valid\\ Not Deleted"}));
  EXPECT_TRUE(FileExists(fs_, "C:\\a.exe"));

  counter_.label = {"1 File[s]", kRed};
  list_.SetChecked(0, true);
  list_.SetChecked(1, true);
  FixResultList(FixScope::kCheckedRows, list_, FixMode::kDelete, env_);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"1 Success !", "1 Success !"}));
  // Two deletes from a count of 1 would give -1, but the label stops at "0 File[s]" and turns
  // black.
  EXPECT_EQ(counter_.label, (Label{"0 File[s]", kBlack}));
  // A second delete finds no file and leaves the counter alone.
  FixResultList(FixScope::kAllRows, list_, FixMode::kDelete, env_);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"3 Invalid File !", "3 Invalid File !"}));
  EXPECT_EQ(counter_.label.text, "0 File[s]");
}

TEST_F(FixTest, ArchiveMemberRowsActOnTheArchive) {
  fs_.PutFile("C:\\x.zip", "PK");
  // Both rows are members of one archive, and the part before "|>" is the file acted on, so the
  // second row finds nothing left to delete.
  AddRows({"C:\\x.zip|> a.exe", "C:\\x.zip|> b.exe"});
  FixResultList(FixScope::kAllRows, list_, FixMode::kDelete, env_);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"1 Success !", "3 Invalid File !"}));
  EXPECT_FALSE(FileExists(fs_, "C:\\x.zip"));
}

TEST_F(FixTest, IgnoreRemovesRowsAndTouchesNoFile) {
  fs_.PutFile("C:\\a.exe", "x");
  AddRows({"C:\\a.exe", "C:\\b.exe", "C:\\c.exe", "C:\\d.exe"});
  list_.SetChecked(1, true);
  list_.SetChecked(2, true);
  // Rows 1 and 2 are ticked, so b.exe and c.exe come off and a.exe and d.exe keep their order.
  FixResultList(FixScope::kRemoveCheckedRows, list_, FixMode::kIgnore, env_);
  ASSERT_EQ(list_.RowCount(), 2);
  EXPECT_EQ(list_.Row(0).Column(2), "C:\\a.exe");
  EXPECT_EQ(list_.Row(1).Column(2), "C:\\d.exe");
  FixResultList(FixScope::kClearRows, list_, FixMode::kIgnore, env_);
  EXPECT_EQ(list_.RowCount(), 0);
  EXPECT_TRUE(FileExists(fs_, "C:\\a.exe"));
}

TEST_F(FixTest, QuarantineOutcomesNeverClaimAMoveThatDidNotHappen) {
  fs_.PutFile("C:\\a.exe", "aaa");
  fs_.PutFile("C:\\kept.exe", "kkk");
  fs_.PutFile("C:\\unwritable.exe", "uuu");
  bool unwritable = false;
  // Deletes of kept.exe always fail; once unwritable is set, creating any ".partial" file fails,
  // which is where the store writes a copy before moving it into place.
  fs_.fail_hook = [&](const std::string& op, const std::string& path) {
    if (op == "delete" && path.find("kept") != std::string::npos) return true;
    // The quarantine copy of unwritable.exe cannot be created.
    return unwritable && op == "open" && path.find(".partial") != std::string::npos;
  };
  AddRows({"C:\\a.exe", "C:\\kept.exe"});
  // a.exe is quarantined and deleted; kept.exe gets a copy but stays on disk.
  FixResultList(FixScope::kAllRows, list_, FixMode::kQuarantine, env_);
  unwritable = true;
  list_.Clear();
  AddRows({"C:\\unwritable.exe"});
  counter_.label = {"3 File[s]", kRed};
  // The copy cannot be written, so the row reads as a failed fix, the counter keeps 3 and the
  // original keeps its bytes.
  FixResultList(FixScope::kAllRows, list_, FixMode::kQuarantine, env_);
  EXPECT_EQ(Statuses(), (std::vector<std::string>{"2 Can't Fix it !"}));
  EXPECT_EQ(counter_.label.text, "3 File[s]");
  std::string bytes;
  EXPECT_TRUE(fs_.GetFile("C:\\unwritable.exe", &bytes));
  EXPECT_EQ(bytes, "uuu");
  EXPECT_FALSE(FileExists(fs_, "C:\\a.exe"));
  EXPECT_TRUE(FileExists(fs_, "C:\\kept.exe"));
  EXPECT_EQ(store_.LoadQuarantineList().size(), 2u);  // a.exe and the copy of kept.exe
}

TEST_F(FixTest, OnlyProcessesRunningThatVeryFileAreEnded) {
  fs_.PutFile("C:\\Temp\\svchost.exe", "x");
  // Process 10 runs the detected file under other letter case and is ended; 11 runs a same-named
  // file elsewhere, and 12 is this program.
  processes_.Add(10, "C:\\temp\\SVCHOST.EXE");        // the detected file itself
  processes_.Add(11, "C:\\windows\\system32\\svchost.exe");  // same name, another file
  processes_.Add(12, "C:\\Temp\\svchost.exe");
  processes_.SetCurrent(12);                           // this program: never ended
  AddRows({"C:\\Temp\\svchost.exe"});
  FixResultList(FixScope::kAllRows, list_, FixMode::kDelete, env_);
  EXPECT_EQ(processes_.terminated(), std::vector<uint32_t>{10});
  EXPECT_EQ(Statuses(), std::vector<std::string>{"1 Success !"});
}

TEST_F(FixTest, EachRowActedOnComesBackWithItsOutcomeAndItsWordsComeFromIt) {
  fs_.PutFile("C:\\a.exe", "a");
  fs_.PutFile("C:\\kept.exe", "k");
  fs_.PutFile("C:\\b.exe", "b");
  fs_.fail_hook = [](const std::string& op, const std::string& path) {
    return op == "delete" && path.find("kept") != std::string::npos;
  };
  AddRows({"C:\\a.exe", "C:\\gone.exe", "C:\\kept.exe", "C:\\b.exe"});
  list_.SetChecked(0, true);
  list_.SetChecked(1, true);
  list_.SetChecked(2, true);
  // The result has one entry per ticked row in list order, and each row's status is its outcome's
  // text.
  const std::vector<FixedRow> done = FixResultList(FixScope::kCheckedRows, list_, FixMode::kQuarantine, env_);
  ASSERT_EQ(done.size(), 3u);  // b.exe is not ticked
  const FixedRow want[] = {{"C:\\a.exe", FixOutcome::kQuarantined},
                           {"C:\\gone.exe", FixOutcome::kInvalid},
                           {"C:\\kept.exe", FixOutcome::kQuarantinedOriginalKept}};
  for (size_t i = 0; i < done.size(); ++i) {
    EXPECT_EQ(done[i].path, want[i].path);
    EXPECT_EQ(done[i].outcome, want[i].outcome) << want[i].path;
    EXPECT_EQ(list_.Row(static_cast<int>(i)).Column(4), FixStatusText(done[i].outcome));
  }
  // Ignoring returns the rows taken off, and touches no file.
  list_.SetChecked(0, false);
  // Row 0 is unticked first, so only gone.exe and kept.exe come off, each as kIgnored.
  const std::vector<FixedRow> ignored = FixResultList(FixScope::kRemoveCheckedRows, list_, FixMode::kIgnore, env_);
  ASSERT_EQ(ignored.size(), 2u);
  EXPECT_EQ(ignored[0].path, "C:\\gone.exe");
  EXPECT_EQ(ignored[1].path, "C:\\kept.exe");
  EXPECT_EQ(ignored[1].outcome, FixOutcome::kIgnored);
  // Clearing returns the two rows left, a.exe and b.exe, and touches neither file.
  EXPECT_EQ(FixResultList(FixScope::kClearRows, list_, FixMode::kIgnore, env_).size(), 2u);
  EXPECT_TRUE(FileExists(fs_, "C:\\b.exe"));
}

// Failed and invalid outcomes have no history word; kIgnored has no status text.
TEST(FixOutcomeTest, StatusTextsAndHistoryActions) {
  const struct {
    FixOutcome outcome;
    const char* status;
    const char* action;
  } cases[] = {
      {FixOutcome::kInvalid, "Invalid File !", ""},
      {FixOutcome::kDeleted, "Success !", "deleted"},
      {FixOutcome::kDeleteFailed, "Can't Fix it !", ""},
      {FixOutcome::kQuarantined, "Moved To Qurantine", "quarantined"},
      {FixOutcome::kQuarantinedOriginalKept, "Moved To Qurantine, but Can't Delete Original File", "quarantined"},
      {FixOutcome::kQuarantineNotWritten, "Can't Fix it !", ""},
      {FixOutcome::kIgnored, "", "ignored"},
  };
  for (const auto& c : cases) {
    EXPECT_STREQ(FixStatusText(c.outcome), c.status) << c.status;
    EXPECT_EQ(HistoryActionOf(c.outcome), c.action) << c.status;
  }
}

class RecordingShell : public Shell {
 public:
  void ShowItemInFolder(const std::string& host_path) override { shown.push_back(host_path); }
  void ShowItemProperties(const std::string&) override {}
  std::vector<std::string> shown;
};

// Only row 1 is selected, so only b.exe is shown.
TEST_F(FixTest, ExploreFileShowsEachSelectedRow) {
  AddRows({"C:\\a.exe", "C:\\b.exe"});
  list_.SetSelected(1, true);
  RecordingShell shell;
  ExploreSelectedRows(list_, fs_, shell);
  EXPECT_EQ(shell.shown, std::vector<std::string>{"C:\\b.exe"});  // the fake's host paths are machine paths
}

// A top item without sub-items is a leaf unless it is a separator; each sub-item is a leaf whose
// caption must match its command's.
TEST(FixCommandsTest, EveryMenuItemOfTheDetectionListRunsItsFix) {
  std::vector<std::string> leaves;
  for (const MenuItem& item : ListMenuOf(ListId::kMal)->items) {
    if (item.items.empty()) {
      if (!item.separator()) leaves.push_back(item.name);
    }
    for (const MenuItem& sub : item.items) {
      leaves.push_back(sub.name);
      EXPECT_EQ(FixCommandNamed(sub.name)->caption, sub.caption);
    }
  }
  EXPECT_EQ(leaves, (std::vector<std::string>{"mnFADel", "mnFAQuar", "mnFCDel", "mnFCQuar", "mnIAll", "mnIChk",
                                              "mnExMalLV"}));
  // Every leaf but the last, Explore File, must name a command.
  for (size_t i = 0; i + 1 < leaves.size(); ++i) EXPECT_NE(FixCommandNamed(leaves[i]), nullptr) << leaves[i];
  EXPECT_EQ(FixCommandNamed("mnExMalLV"), nullptr);  // Explore File fixes nothing
  // Button names resolve like menu items.
  const FixCommand* quarantine_checked = FixCommandNamed("jcbutton3");
  EXPECT_EQ(quarantine_checked->scope, FixScope::kCheckedRows);
  EXPECT_EQ(quarantine_checked->mode, FixMode::kQuarantine);
  EXPECT_EQ(FixCommandNamed("mnFAll"), nullptr);  // a sub-menu
}

// Starts /bin/sleep from two same-named copies in different folders, so only one child runs the
// detected file.
TEST(KillProcessesTest, EndsTheHostProcessOfTheFileAndSparesItsNamesake) {
  TempMachine machine;
  std::ifstream in("/bin/sleep", std::ios::binary);
  const std::string program((std::istreambuf_iterator<char>(in)), std::istreambuf_iterator<char>());
  if (program.empty()) GTEST_SKIP() << "no /bin/sleep";
  const std::string detected = machine.Put("t/sleepy.exe", program);
  machine.Put("u/sleepy.exe", program);
  chmod((machine.drive_c() + "/t/sleepy.exe").c_str(), 0755);
  chmod((machine.drive_c() + "/u/sleepy.exe").c_str(), 0755);
  TestChild target(machine.drive_c() + "/t/sleepy.exe", {"sleepy.exe", "30"});
  TestChild namesake(machine.drive_c() + "/u/sleepy.exe", {"sleepy.exe", "30"});
  // Gives both children time to switch to the copied program before it is checked.
  std::this_thread::sleep_for(std::chrono::milliseconds(200));  // both have exec'd
  LinuxProcesses processes(&machine.fs());
  // The upper-cased path still matches the target's image.
  EXPECT_TRUE(processes.RunsImage(static_cast<uint32_t>(target.pid()), AsciiUpper(detected)));
  // Exactly one process, the target, is ended; it must end within 2000 ms while its namesake keeps
  // running.
  EXPECT_EQ(KillProcessesByName(processes, detected), 1);
  EXPECT_TRUE(target.WaitEnded(2000));
  EXPECT_FALSE(namesake.WaitEnded(0)) << "still running";
}

}  // namespace
}  // namespace zefo
