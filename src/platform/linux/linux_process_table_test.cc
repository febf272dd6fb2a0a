/*
 * Tests LinuxProcessTable against two sources. The first is FakeProc, a temporary folder shaped
 * like /proc, with a listing chosen by the test, which drives the probe for hidden processes, name
 * choice and kernel-thread marking. The second is the real /proc with a TestChild, which drives
 * tracing, pausing, resuming, killing and the locked state of another user's process.
 */
#include "platform/linux/linux_process_table.h"

#include <gtest/gtest.h>
#include <signal.h>
#include <sys/ptrace.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <filesystem>
#include <fstream>
#include <thread>

#include "platform/testing/temp_machine.h"
#include "platform/testing/test_child.h"

namespace zefo {
namespace {

namespace fs = std::filesystem;

// A folder that looks like /proc: processes 1, 5 and 7, and thread 8 of process 5.
struct FakeProc {
  FakeProc() {
    // Id 8 has Tgid 5, so it is a thread of process 5; only process 5 has a nonzero TracerPid.
    for (auto [id, tgid] : {std::pair{1, 1}, {5, 5}, {7, 7}, {8, 5}}) {
      fs::create_directories(root / std::to_string(id) / "task" / std::to_string(id));
      std::ofstream(root / std::to_string(id) / "status")
          << "Name:\tp" << id << "\nTgid:\t" << tgid << "\nPPid:\t1\nTracerPid:\t" << (id == 5 ? 99 : 0)
          << "\nThreads:\t2\n";
    }
    // Only 7 is expected to read as a kernel thread, as the names test below checks.
    for (auto [id, flags] : {std::pair{1, 4194560}, {5, 4194560}, {7, 2129984}}) {
      // The command name may hold a ")" and blanks.
      std::ofstream(root / std::to_string(id) / "stat")
          << id << " (a) b) S 1 " << id << " " << id << " 0 -1 " << flags << " 0 0 0 0 1 2 0 0 20 0 1 0\n";
    }
    fs::create_directories(root / "sys/kernel");
    // With 9 as the last id handed out, the probe runs over 1 to 9; the ids with no folder are
    // skipped.
    std::ofstream(root / "sys/kernel/ns_last_pid") << "9\n";
  }
  ~FakeProc() { fs::remove_all(root); }
  // The folder name carries this process's id, so runs in parallel do not share one.
  fs::path root = fs::temp_directory_path() / ("zefo-proc-" + std::to_string(getpid()));
};

TEST(LinuxProcessTable, AnIdMissingFromTheListingIsHiddenButAThreadIsNot) {
  FakeProc proc;
  TempMachine machine;
  // The listing leaves out 7 (hidden) and 8 (a thread, never listed).
  LinuxProcessTable table(&machine.fs(), proc.root.string(), [](const std::string&) {
    return std::vector<uint32_t>{1, 5};
  });
  const std::vector<ProcessRecord> records = table.Enumerate();
  ASSERT_EQ(records.size(), 3u);
  // Listed processes come first, in listing order, and then the hidden ones.
  EXPECT_EQ(records[0].id, 1u);
  EXPECT_FALSE(records[0].hidden);
  EXPECT_EQ(records[1].threads, 2u);
  // TracerPid 99 marks the process as in debug.
  EXPECT_TRUE(records[1].in_debug);
  EXPECT_EQ(records[2].id, 7u);
  EXPECT_TRUE(records[2].hidden);
  EXPECT_EQ(records[2].threads, 0u) << "a hidden process has no thread count";
  EXPECT_EQ(records[2].parent, 1u);
}

TEST(LinuxProcessTable, NamesAreTheImageFilesNamesAndKernelThreadsAreMarked) {
  FakeProc proc;
  TempMachine machine;
  // Process 1 runs a long-named program; process 5 is Wine's loader running a Windows
  // program of the machine; 7 is a kernel thread, with no image.
  machine.Put("tools/a-program-with-a-long-name", "x");
  fs::create_symlink(machine.drive_c() + "/tools/a-program-with-a-long-name", proc.root / "1/exe");
  machine.Put("wine/bin/wine64-preloader", "x");
  fs::create_symlink(machine.drive_c() + "/wine/bin/wine64-preloader", proc.root / "5/exe");
  machine.Put("windows/a-windows-program-named-at-length.exe", "MZ");
  // The count keeps the embedded NUL between the arguments, where a plain C-string constructor
  // would stop.
  std::ofstream(proc.root / "5/cmdline", std::ios::binary)
      << std::string("C:\\windows\\a-windows-program-named-at-length.exe\0/x\0", 51);
  // Process 5's environment names this machine's prefix.
  std::ofstream(proc.root / "5/environ", std::ios::binary) << "WINEPREFIX=" << machine.prefix() << '\0';
  LinuxProcessTable table(&machine.fs(), proc.root.string(), [](const std::string&) {
    return std::vector<uint32_t>{1, 5, 7};
  });
  const std::vector<ProcessRecord> records = table.Enumerate();
  ASSERT_EQ(records.size(), 3u);
  EXPECT_EQ(records[0].name, "a-program-with-a-long-name") << "not the kernel's 15 characters";
  EXPECT_FALSE(records[0].kernel_thread);
  EXPECT_EQ(records[1].name, "a-windows-program-named-at-length.exe");
  EXPECT_EQ(records[1].path, "C:\\windows\\a-windows-program-named-at-length.exe");
  // Process 7 has no exe link, so readlink fails with ENOENT: the name stays the one from status,
  // and the stat flags decide kernel_thread.
  EXPECT_EQ(records[2].name, "p7") << "no image: the kernel's name";
  EXPECT_TRUE(records[2].kernel_thread);
}

TEST(LinuxProcessTable, ATracedProcessIsInDebug) {
  TempMachine machine;
  LinuxProcessTable table(&machine.fs());
  TestChild child;
  const auto in_debug = [&] {
    for (const ProcessRecord& r : table.Enumerate()) {
      if (r.id == static_cast<uint32_t>(child.pid())) return r.in_debug;
    }
    return false;
  };
  EXPECT_FALSE(in_debug());
  // PTRACE_SEIZE attaches without stopping the child, and its TracerPid becomes this process.
  if (ptrace(PTRACE_SEIZE, child.pid(), nullptr, nullptr) != 0) GTEST_SKIP() << "this machine allows no tracing";
  EXPECT_TRUE(in_debug());
  // The child is killed while traced; the tracer, its parent, reaps it.
}

TEST(LinuxProcessTable, PauseTwiceResumeOnceAndKillARealProcess) {
  TempMachine machine;
  LinuxProcessTable table(&machine.fs());
  TestChild child;
  const pid_t id = child.pid();
  const auto state = [id] {
    std::ifstream in("/proc/" + std::to_string(id) + "/stat");
    std::string s;
    std::getline(in, s);
    const size_t close = s.rfind(')');
    // The state letter is the field two characters past the last ")" of the stat line.
    return close == std::string::npos || close + 2 >= s.size() ? '?' : s[close + 2];
  };
  const auto wait_for = [&](char wanted) {
    // It polls up to 200 times, 5 ms apart, which is about one second.
    for (int i = 0; i < 200 && state() != wanted; ++i) std::this_thread::sleep_for(std::chrono::milliseconds(5));
    return state();
  };
  ASSERT_EQ(wait_for('S'), 'S') << "the child sleeps";
  bool found = false;
  for (const ProcessRecord& r : table.Enumerate()) {
    if (r.id == static_cast<uint32_t>(id)) {
      found = true;
      EXPECT_FALSE(r.hidden);
      EXPECT_FALSE(r.locked);
      EXPECT_GT(r.image_size, 0);
      EXPECT_FALSE(r.path.empty());
    }
  }
  EXPECT_TRUE(found);
  EXPECT_TRUE(table.Suspend(id, false));
  // The second stop makes no count to undo: the single continue below must bring the child back.
  EXPECT_TRUE(table.Suspend(id, false));
  EXPECT_EQ(wait_for('T'), 'T');
  EXPECT_TRUE(table.Suspend(id, true));
  EXPECT_EQ(wait_for('S'), 'S') << "one resume brings it back";
  EXPECT_TRUE(table.Terminate(id));
  int status = 0;
  ASSERT_TRUE(child.WaitEnded(5000, &status));
  EXPECT_TRUE(WIFSIGNALED(status) && WTERMSIG(status) == SIGKILL);
  // Once the process is gone its task folder has no entries, so Suspend fails.
  EXPECT_FALSE(table.Suspend(id, false)) << "gone";
}

// Locked: a process whose image another user may not read. As root the check runs in a child
// that gave up its rights and looks at its parent.
TEST(LinuxProcessTable, AnotherUsersProcessIsLocked) {
  const auto locked = [](uint32_t id) {
    TempMachine machine;
    LinuxProcessTable table(&machine.fs());
    for (const ProcessRecord& r : table.Enumerate()) {
      // A locked process must also show no path.
      if (r.id == id) return r.locked && r.path.empty();
    }
    return false;
  };
  if (getuid() != 0) {
    struct stat st;
    // The check is skipped when /proc/1 belongs to this user, because process 1 would then not be
    // another user's.
    if (stat("/proc/1", &st) != 0 || st.st_uid == getuid()) GTEST_SKIP() << "no process of another user here";
    EXPECT_TRUE(locked(1));
    return;
  }
  const pid_t parent = getpid();
  const pid_t child = fork();
  if (child == 0) {
    // Exit code 2 reports that the child could not give up root's rights.
    if (setgid(65534) != 0 || setuid(65534) != 0) _exit(2);
    _exit(locked(static_cast<uint32_t>(parent)) ? 0 : 1);
  }
  int status = 0;
  ASSERT_EQ(waitpid(child, &status, 0), child);
  ASSERT_TRUE(WIFEXITED(status));
  if (WEXITSTATUS(status) == 2) GTEST_SKIP() << "this machine does not let root become another user";
  EXPECT_EQ(WEXITSTATUS(status), 0) << "the parent, root's process, reads as Locked";
}

}  // namespace
}  // namespace zefo
