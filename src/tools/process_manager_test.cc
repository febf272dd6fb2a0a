/*
 * Tests ProcessManager with an in-memory process table and a message sink that gives a set answer.
 * The fixture fills the list once from six records; the menu tests then select rows and check the
 * status columns, the table's calls and the file locks.
 */
#include "tools/process_manager.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "scan/list_layouts.h"

namespace zefo {
namespace {

class TableDouble : public ProcessTable {
 public:
  std::vector<ProcessRecord> Enumerate() override { return records; }
  // Suspend fails only for id 666, so a selection that includes it shows both the success and the
  // failure text.
  bool Suspend(uint32_t id, bool resume) override {
    calls.push_back((resume ? "resume " : "suspend ") + std::to_string(id));
    return id != 666;
  }
  bool Terminate(uint32_t id) override {
    calls.push_back("terminate " + std::to_string(id));
    // Ending a process removes its record, so the refresh after a kill drops its row.
    std::erase_if(records, [id](const ProcessRecord& r) { return r.id == id; });
    return true;
  }
  std::vector<ProcessRecord> records;
  std::vector<std::string> calls;
};

class Answers : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon, MessageButtons) override {
    shown.push_back(title + ": " + text);
    return answer;
  }
  std::vector<std::string> shown;
  // Confirmation dialogs get this answer; a test sets kNo to refuse a kill.
  MessageAnswer answer = MessageAnswer::kYes;
};

struct ProcessManagerTest : ::testing::Test {
  ProcessManagerTest() : files(&fs) {
    fs.PutFile("C:\\p\\a.exe", "a");
    fs.PutFile("C:\\p\\ghost.exe", "g", attr::kHidden | attr::kArchive);
    fs.PutFile("C:\\zefo\\zefo", "z");
    list.ApplyLayout(LayoutOf(ListId::kProcess));
    // Id 0 is an entry with no name or path; 77 is a hidden process sharing a.exe's path; 500 is
    // this program's own process; 666 has no path.
    table.records = {{0, 0, 0, 0, 0, false, true, false, "", ""},
                     {42, 1, 3, 12, 1234567, true, false, false, "a.exe", "C:\\p\\a.exe"},
                     {43, 1, 1, 2, 0, false, false, false, "ghost.exe", "C:\\p\\ghost.exe"},
                     {77, 1, 0, 5, 4096, false, false, true, "rootkit", "C:\\p\\a.exe"},
                     {500, 1, 2, 9, 100, false, false, false, "zefo", "C:\\zefo\\zefo"},
                     {666, 1, 1, 1, 100, false, true, false, "init", ""}};
    // The startup list holds a.exe in another case, so a.exe's row counts one value ("1
    // value(s)"). Shell and start_program are left empty.
    ProcessManagerEnvironment env{&table, &files, nullptr, &messages, &list, 500, "C:\\zefo\\zefo",
                                  [] { return std::vector<std::string>{"c:\\P\\A.EXE", "C:\\other.exe"}; }, nullptr};
    manager = std::make_unique<ProcessManager>(env);
    manager->RefreshProcessList();
  }
  int RowOf(uint32_t id) {
    for (int i = 0; i < list.RowCount(); ++i) {
      // Finds a row by its PID column, because a refresh can change row positions; -1 when the row
      // is gone.
      if (list.Row(i).Column(3) == std::to_string(id)) return i;
    }
    return -1;
  }
  FakeFileSystem fs;
  FileAccess files;
  TableDouble table;
  Answers messages;
  ResultList list;
  std::unique_ptr<ProcessManager> manager;
};

TEST_F(ProcessManagerTest, RowsCarryEveryColumn) {
  ASSERT_EQ(list.RowCount(), 6);
  const ListRow idle = list.Row(0);
  EXPECT_EQ(idle.text, "");
  EXPECT_EQ(idle.Column(7), "True") << "locked";
  // Size 0 is shown as an empty cell, through GroupedSize.
  EXPECT_EQ(idle.Column(8), "") << "a size of 0 is an empty cell";
  const ListRow a = list.Row(1);
  EXPECT_EQ(a.sub_items, (std::vector<std::string>{"1 value(s)", "42", "1", "False", "True", "False", "1,234,567",
                                                   "C:\\p\\a.exe", "Unknow"}));
  EXPECT_FALSE(a.ghosted);
  EXPECT_TRUE(list.Row(2).ghosted) << "hidden with archive is a hidden file";
  // Row 77 is ghosted because the process itself is hidden, not because of its file.
  EXPECT_TRUE(list.Row(3).ghosted) << "a hidden process";
  EXPECT_EQ(list.Row(3).Column(5), "True");
}

TEST_F(ProcessManagerTest, PauseAndResumeWriteEachSelectedRowsStatus) {
  list.SetSelected(RowOf(42), true);
  list.SetSelected(RowOf(666), true);
  manager->MenuCommand("mnPause");
  EXPECT_EQ(list.Row(RowOf(42)).Column(10), "Paused");
  // No table call is needed to check a failure; the status text comes from Suspend's result for
  // 666.
  EXPECT_EQ(list.Row(RowOf(666)).Column(10), "Ps-Failed");
  manager->MenuCommand("mnResProc");
  EXPECT_EQ(list.Row(RowOf(42)).Column(10), "Resumed");
  EXPECT_EQ(list.Row(RowOf(666)).Column(10), "Rs-Failed");
}

TEST_F(ProcessManagerTest, KillAsksActsOnTheFirstSelectedRowAndNeverOnItself) {
  manager->MenuCommand("mnKillProc");
  EXPECT_TRUE(messages.shown.empty()) << "no row selected: nothing asked";
  list.SetSelected(RowOf(500), true);
  manager->MenuCommand("mnKillProc");
  EXPECT_EQ(messages.shown.back(), "Error !: Cannot Kill it self !");
  // The row of 500 stays selected, but 42 comes earlier in the list and so becomes the first
  // selected row.
  list.SetSelected(RowOf(42), true);
  list.SetSelected(RowOf(43), true);
  messages.answer = MessageAnswer::kNo;
  manager->MenuCommand("mnKillProc");
  // With the answer No, nothing reaches the table.
  EXPECT_TRUE(table.calls.empty());
  messages.answer = MessageAnswer::kYes;
  manager->MenuCommand("mnKillProc");
  EXPECT_EQ(table.calls, std::vector<std::string>{"terminate 42"});
  EXPECT_EQ(messages.shown.back(), "Informaton: Success");
  EXPECT_EQ(RowOf(42), -1) << "the list was filled again";
  // One handle stays open on the killed program's file.
  EXPECT_EQ(files.OpenHandleCount(), 1u) << "the killed program's file is locked";
}

TEST_F(ProcessManagerTest, KillWithRestartStartsTheProgramFileAgainAndLockHoldsIt) {
  std::vector<std::string> started;
  // An environment of its own whose start_program records each path instead of starting it.
  ProcessManagerEnvironment env{&table, &files, nullptr, &messages, &list, 500, "", nullptr,
                                [&](const std::string& path) {
                                  started.push_back(path);
                                  return true;
                                }};
  EXPECT_TRUE(KillProcess(env, 42, "C:\\p\\a.exe", true, false));
  EXPECT_EQ(started, std::vector<std::string>{"C:\\p\\a.exe"});
  // Restart without lock opens no handle.
  EXPECT_EQ(files.OpenHandleCount(), 0u);
  EXPECT_TRUE(KillProcess(env, 43, "C:\\p\\ghost.exe", false, true));
  EXPECT_EQ(started.size(), 1u);
  EXPECT_EQ(files.OpenHandleCount(), 1u) << "the file is locked";
  // An empty environment has no table, so nothing is ended and neither restart nor lock runs.
  EXPECT_FALSE(KillProcess(ProcessManagerEnvironment{}, 42, "C:\\p\\a.exe", true, true)) << "no table, no kill";
}

// Zero gives an empty text; otherwise a comma goes every three digits from the right.
TEST(GroupedSize, DigitGroups) {
  EXPECT_EQ(GroupedSize(0), "");
  EXPECT_EQ(GroupedSize(999), "999");
  EXPECT_EQ(GroupedSize(1000), "1,000");
  EXPECT_EQ(GroupedSize(123456789), "123,456,789");
}

}  // namespace
}  // namespace zefo
