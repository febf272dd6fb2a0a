/*
 * Tests MemoryScan against a fake process table and file system, using a recording ScanProgress
 * that can turn itself off after a given number of reached files.
 */
#include "scan/memory_scan.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_processes.h"

namespace zefo {
namespace {

// Records every call. With stop_after at zero it never stops; with N, Running turns false once the
// Nth file is reached, and since the scan calls Check before Running, that Nth file is still
// checked.
class Progress : public ScanProgress {
 public:
  void SetTotal(int64_t t) override { total = t; }
  void SetCurrentFolder(const std::string& text) override { places.push_back(text); }
  void FileReached() override {
    ++reached;
    if (stop_after && reached >= stop_after) running = false;
  }
  void Check(const std::string& path) override { checked.push_back(path); }
  bool Running() override { return running; }
  int64_t total = -1, reached = 0, stop_after = 0;
  bool running = true;
  std::vector<std::string> places;
  std::vector<std::string> checked;
};

struct MemoryScanTest : ::testing::Test {
  MemoryScanTest() {
    // C:\gone.dll is never added here, so the module of process 30 with that path is missing.
    for (const char* f : {"C:\\app\\a.exe", "C:\\app\\b.exe", "C:\\lib\\x.dll", "C:\\lib\\y.dll", "C:\\tmp\\wscript.exe"}) {
      fs.PutFile(f, "x");
    }
    // Puts the real script host under the fake Windows folder, matching the path that
    // ScanProcesses compares against.
    fs.PutFile(fs.SpecialFolder(SpecialFolderId::kWindows) + "\\System32\\wscript.exe", "x");
    scan = std::make_unique<MemoryScan>(MemoryScanEnvironment{&processes, &fs});
  }
  FakeFileSystem fs;
  FakeProcesses processes;
  std::unique_ptr<MemoryScan> scan;
};

// Trace: three processes plus 2 + 1 + 2 modules give a total of 8. Process 20's path differs from
// the host path only in case, so it is ended and its y.dll never reached. Reached files are a.exe,
// a.exe, x.dll, wscript.exe, x.dll and gone.dll, which makes 6.
TEST_F(MemoryScanTest, ChecksProgramsAndModulesAndEndsTheScriptHost) {
  const std::string host = fs.SpecialFolder(SpecialFolderId::kWindows) + "\\system32\\WSCRIPT.EXE";
  processes.Add(10, "C:\\app\\a.exe", {"C:\\app\\a.exe", "C:\\lib\\x.dll"});
  processes.Add(20, host, {"C:\\lib\\y.dll"});
  processes.Add(30, "C:\\tmp\\wscript.exe", {"C:\\lib\\x.dll", "C:\\gone.dll"});
  Progress progress;
  scan->ScanProcesses(true, progress);
  EXPECT_EQ(progress.total, 3 + 2 + 1 + 2) << "known before the first check";
  EXPECT_EQ(processes.terminated(), std::vector<uint32_t>{20});
  EXPECT_EQ(progress.checked, (std::vector<std::string>{"C:\\app\\a.exe", "C:\\app\\a.exe", "C:\\lib\\x.dll",
                                               "C:\\tmp\\wscript.exe", "C:\\lib\\x.dll"}))
      << "a missing module file is counted, not checked";
  EXPECT_EQ(progress.reached, 6);
  // SetCurrentFolder runs before the script host test, so the ended process still shows as the
  // second place.
  EXPECT_EQ(progress.places[1], "(20) - " + host);
}

// Trace with stop_after 2: a.exe is reached and checked, then x.dll is reached as the second file
// and turns Running false. It is still checked, the module pass returns false, and process 20 is
// never reached.
TEST_F(MemoryScanTest, StopDuringAModulePassEndsTheWholeScan) {
  processes.Add(10, "C:\\app\\a.exe", {"C:\\lib\\x.dll", "C:\\lib\\y.dll"});
  processes.Add(20, "C:\\app\\b.exe", {"C:\\lib\\x.dll"});
  Progress progress;
  progress.stop_after = 2;
  scan->ScanProcesses(true, progress);
  EXPECT_EQ(progress.checked, (std::vector<std::string>{"C:\\app\\a.exe", "C:\\lib\\x.dll"}));
}

}  // namespace
}  // namespace zefo
