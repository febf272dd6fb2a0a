// The process manager under load: 300 processes of our own started, then the process table's
// enumeration timed against `ps -e -o pid,ppid,comm,args` of the same moment, the hidden-process
// probe over the whole id range, and the Process Scan's files per second against zefo-cli scan
// of the same files. Prints figures; asserts nothing.
//
// process_bench ZEFO_CLI PREFIX
#include <signal.h>
#include <sys/wait.h>
#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <filesystem>
#include <fstream>
#include <functional>
#include <iostream>
#include <set>
#include <string>

#include "core/file_helpers.h"
#include "detection/pipeline.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_processes.h"
#include "scan/memory_scan.h"
#include "signatures/signature_table.h"

namespace {

using Clock = std::chrono::steady_clock;
double Ms(Clock::time_point since) { return std::chrono::duration<double, std::milli>(Clock::now() - since).count(); }

// A progress sink that counts each FileReached call and passes each checked path to check. It
// always reports itself as running.
struct Count : zefo::ScanProgress {
  void SetTotal(int64_t) override {}
  void SetCurrentFolder(const std::string&) override {}
  void FileReached() override { ++files; }
  void Check(const std::string& path) override { check(path); }
  bool Running() override { return true; }
  int64_t files = 0;
  std::function<void(const std::string&)> check;
};

// Discards detection rows, so the scan's cost excludes reporting.
struct NoRows : zefo::ResultSink {
  void AddDetectionRow(const zefo::DetectionRecord&, int) override {}
};

}  // namespace

int main(int argc, char** argv) {
  if (argc < 3) {
    std::cerr << "usage: process_bench ZEFO_CLI PREFIX\n";
    return 2;
  }
  const std::string cli = argv[1], prefix = argv[2];
  std::unique_ptr<zefo::LinuxFileSystem> fs;
  if (!zefo::LinuxFileSystem::Open(prefix, &fs).ok()) return 2;
  std::vector<pid_t> children;
  // Each child waits in pause() until killed. This keeps 300 extra live processes in the table
  // during the timings.
  for (int i = 0; i < 300; ++i) {
    const pid_t c = fork();
    if (c == 0) {
      for (;;) pause();
    }
    children.push_back(c);
  }
  zefo::LinuxProcessTable table(fs.get());
  double list_ms = 1e9, ps_ms = 1e9, probe_ms = 1e9;
  size_t records = 0;
  // Each figure keeps the fastest of three runs, starting from 1e9 so the first run always
  // replaces it.
  for (int run = 0; run < 3; ++run) {
    auto t0 = Clock::now();
    records = table.Enumerate().size();
    list_ms = std::min(list_ms, Ms(t0));
    t0 = Clock::now();
    if (std::system("ps -e -o pid,ppid,comm,args > /dev/null") == -1) return 2;
    ps_ms = std::min(ps_ms, Ms(t0));
    std::set<uint32_t> all;  // the /proc listing
    // Only entries named entirely by digits are process ids. This set is what ProbeHidden is given
    // as the visible ids.
    for (const auto& e : std::filesystem::directory_iterator("/proc")) {
      const std::string name = e.path().filename().string();
      if (name.find_first_not_of("0123456789") == std::string::npos) all.insert(std::stoul(name));
    }
    t0 = Clock::now();
    table.ProbeHidden(all);
    probe_ms = std::min(probe_ms, Ms(t0));
  }
  std::string last;
  // The kernel's last allocated id is printed as the upper end of the probed range.
  std::ifstream("/proc/sys/kernel/ns_last_pid") >> last;

  // The Process Scan against a scan of the same files.
  zefo::FileAccess files(fs.get());
  zefo::SignatureTable sigs;
  // The folder of the command-line program's path, where VirDb/db1.dbC is loaded from. For
  // /opt/x/cli this gives /opt/x. With no slash, rfind gives npos and the whole string is kept.
  const std::string exe = cli.substr(0, cli.rfind('/'));
  zefo::LoadSignatureDatabase(files, fs->ToMachinePath(exe + "/VirDb/db1.dbC"), &sigs);
  NoRows rows;
  zefo::PipelineEnvironment pe;
  pe.files = &files;
  pe.signatures = &sigs;
  pe.main_list = &rows;
  zefo::VerdictPipeline pipeline(pe);
  zefo::LinuxProcesses processes(fs.get());
  // A set, so a file checked for several processes goes to the command-line scan only once.
  std::set<std::string> distinct;
  zefo::MemoryScan scan({&processes, fs.get()});
  Count count;
  count.check = [&](const std::string& p) {
    distinct.insert(fs->ToHostPath(p));
    pipeline.CheckProcessFile(p);
  };
  auto t0 = Clock::now();
  scan.ScanProcesses(true, count);
  const double scan_s = Ms(t0) / 1000;
  // Each path is wrapped in single quotes so the shell keeps spaces as part of the path.
  std::string command = "'" + cli + "' --machine='" + prefix + "' scan";
  int64_t copies = 0;
  // zefo-cli scan of the distinct files the Process Scan checked.
  for (const std::string& f : distinct) {
    command += " '" + f + "'";
    ++copies;
  }
  command += " > /dev/null 2>&1";
  t0 = Clock::now();
  if (std::system(command.c_str()) == -1) return 2;
  const double cli_s = Ms(t0) / 1000;

  // The children are killed, then each is waited for, so none stays as a zombie before the figures
  // print.
  for (pid_t c : children) kill(c, SIGKILL);
  for (pid_t c : children) waitpid(c, nullptr, 0);
  std::printf("\nprocess table of %zu processes: %.1f ms; ps -e -o pid,ppid,comm,args: %.1f ms; ratio %.2f (goal <= 2)\n",
              records, list_ms, ps_ms, list_ms / ps_ms);
  std::printf("hidden-process probe up to id %s: %.1f ms (goal < 200 ms)\n", last.c_str(), probe_ms);
  // The scan's rate counts every FileReached, repeats included, while the command-line rate
  // divides distinct files by its time. The printed ratio compares these two.
  std::printf("Process Scan: %lld files in %.2f s = %.0f files/s; zefo-cli scan of its %lld distinct files: %.0f files/s;"
              " ratio %.2f (goal >= 0.8)\n",
              static_cast<long long>(count.files), scan_s, count.files / scan_s, static_cast<long long>(copies),
              copies / cli_s, (count.files / scan_s) / (copies / cli_s));
  return 0;
}
