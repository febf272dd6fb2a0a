// Real-time protection under load: a folder of mixed files opened in a file manager on a
// private session bus (the test service of our own), timed from the location change to the
// last file checked, against zefo-cli scan --entry=realtime of the same folder in the same
// run; and the bus latency (a change to its window event). Prints figures; asserts nothing.
//
// realtime_bench FAKE_FILE_MANAGER FOLDER ZEFO_CLI PREFIX
// (run with DBUS_SESSION_BUS_ADDRESS of a private bus: realtime_bench.py sets one up)
#include <signal.h>
#include <spawn.h>
#include <sys/wait.h>
#include <fcntl.h>
#include <unistd.h>

#include <atomic>
#include <chrono>
#include <condition_variable>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <mutex>
#include <string>

#include "app/serial_queue.h"
#include "core/file_helpers.h"
#include "detection/pipeline.h"
#include "platform/linux/file_manager_windows.h"
#include "platform/linux/linux_file_system.h"
#include "protect/folder_watcher.h"
#include "signatures/signature_table.h"

extern char** environ;

namespace {

using Clock = std::chrono::steady_clock;

// The file manager service, driven through a pipe.
struct FileManager {
  pid_t pid = 0;
  FILE* in = nullptr;
  FILE* out = nullptr;
  bool Start(const std::string& program) {
    int to[2], from[2];
    // Close-on-exec: the service holds only its own ends, and sees the end of its input.
    if (pipe2(to, O_CLOEXEC) || pipe2(from, O_CLOEXEC)) return false;
    posix_spawn_file_actions_t actions;
    posix_spawn_file_actions_init(&actions);
    posix_spawn_file_actions_adddup2(&actions, to[0], 0);
    posix_spawn_file_actions_adddup2(&actions, from[1], 1);
    char* argv[] = {const_cast<char*>(program.c_str()), nullptr};
    if (posix_spawn(&pid, program.c_str(), &actions, nullptr, argv, environ) != 0) return false;
    close(to[0]);
    close(from[1]);
    in = fdopen(to[1], "w");
    out = fdopen(from[0], "r");
    return Read() == "ready";
  }
  std::string Read() {
    char line[256];
    if (!fgets(line, sizeof(line), out)) return "";
    std::string s(line);
    while (!s.empty() && (s.back() == '\n' || s.back() == '\r')) s.pop_back();
    return s;
  }
  void Command(const std::string& text) {
    std::fprintf(in, "%s\n", text.c_str());
    std::fflush(in);
    Read();  // "ok": published
  }
  ~FileManager() {
    if (in) fclose(in);
    if (pid) waitpid(pid, nullptr, 0);
  }
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 5) {
    std::cerr << "usage: realtime_bench FAKE_FILE_MANAGER FOLDER ZEFO_CLI PREFIX\n";
    return 2;
  }
  const std::string fake = argv[1], folder = argv[2], cli = argv[3], prefix = argv[4];
  std::unique_ptr<zefo::LinuxFileSystem> fs;
  if (!zefo::LinuxFileSystem::Open(prefix, &fs).ok()) return 2;
  zefo::FileAccess files(fs.get());
  const std::string exe_dir = cli.substr(0, cli.rfind('/'));
  zefo::SignatureTable table;
  zefo::LoadSignatureDatabase(files, fs->ToMachinePath(exe_dir + "/VirDb/db1.dbC"), &table);
  struct NoRows : zefo::ResultSink {
    void AddDetectionRow(const zefo::DetectionRecord&, int) override {}
  } rows;
  zefo::PipelineEnvironment pe;
  pe.files = &files;
  pe.signatures = &table;
  pe.realtime_list = &rows;
  zefo::VerdictPipeline pipeline(pe);

  std::vector<zefo::FindData> entries;
  fs->ListFolder(fs->ToMachinePath(folder), &entries);
  int expected = 0;
  for (const auto& e : entries) expected += !(e.attributes & zefo::attr::kDirectory);

  std::mutex mu;
  std::condition_variable done;
  int checked = 0;
  Clock::time_point first_event, last_check;
  std::atomic<bool> active{false};
  zefo::SerialQueue scans;
  zefo::FolderWatcherEnvironment we;
  we.shell_windows = [&fs] { return zefo::OpenFileManagerWindows(fs.get()); };
  we.fs = fs.get();
  we.protection_active = &active;
  we.check_file = [&](const std::string& path) {
    pipeline.CheckFileRealTime(path);
    std::lock_guard lock(mu);
    if (++checked == 1) first_event = Clock::now();
    if (checked == expected) {
      last_check = Clock::now();
      done.notify_all();
    }
  };
  we.run_scan = [&scans](std::function<void()> scan) { scans.Post(std::move(scan)); };
  zefo::FolderWatcher watcher(we);
  FileManager fm;
  if (!fm.Start(fake)) return 2;
  std::this_thread::sleep_for(std::chrono::milliseconds(300));  // the watcher sees the service
  watcher.CompactObject();
  active = true;

  double watch_s = 1e9, latency_ms = 1e9;
  for (int run = 0; run < 3; ++run) {
    {
      std::lock_guard lock(mu);
      checked = 0;
    }
    const Clock::time_point t0 = Clock::now();
    fm.Command("set /org/gnome/Nautilus/window/1 file://" + folder + (run % 2 ? "/" : ""));
    std::unique_lock lock(mu);
    done.wait_for(lock, std::chrono::seconds(60), [&] { return checked >= expected; });
    watch_s = std::min(watch_s, std::chrono::duration<double>(last_check - t0).count());
    latency_ms = std::min(latency_ms, std::chrono::duration<double, std::milli>(first_event - t0).count());
  }
  watcher.Stop();
  scans.Drain();

  const std::string command = "'" + cli + "' --machine='" + prefix + "' scan --entry=realtime '" + folder +
                              "' > /dev/null 2>&1";
  double cli_s = 1e9;
  for (int run = 0; run < 3; ++run) {
    const Clock::time_point t0 = Clock::now();
    if (std::system(command.c_str()) == -1) return 2;
    cli_s = std::min(cli_s, std::chrono::duration<double>(Clock::now() - t0).count());
  }
  std::printf("\nfolder of %d files opened in the file manager: %.0f ms to the last check\n", expected, watch_s * 1000);
  std::printf("zefo-cli scan --entry=realtime of the folder:  %.0f ms\n", cli_s * 1000);
  std::printf("watch / zefo-cli: %.2f (goal <= 1.2, plus the bus latency)\n", watch_s / cli_s);
  std::printf("bus latency, location change to the first check: %.1f ms (goal < 20 ms)\n", latency_ms);
  std::fflush(stdout);
  return 0;
}
