// zefod: the scan engine as a service, speaking the clamd protocol on a local socket (and on
// TCP when configured).
#include <sys/resource.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <fstream>
#include <iostream>
#include <sstream>

#include "core/file_access.h"
#include "platform/linux/app_folder.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/prefix.h"
#include "service/config.h"
#include "service/on_access.h"
#include "service/descriptor_file_system.h"
#include "service/scan_engine.h"
#include "service/server.h"
#include "service/service_log.h"

#ifdef ZEFO_HAVE_SYSTEMD
#include <systemd/sd-daemon.h>
#endif

namespace {

constexpr char kUsage[] =
    "usage: zefod [--app-folder=DIR] [--machine=DIR] [--config=FILE] [--socket=PATH] [--tcp=HOST:PORT] "
    "[--on-access] [--foreground]";
#ifndef ZEFO_DEFAULT_CONFIG
#define ZEFO_DEFAULT_CONFIG "/etc/zefo/zefod.conf"
#endif
// Read when no --config is given and it exists.
constexpr char kDefaultConfig[] = ZEFO_DEFAULT_CONFIG;

// Exit status 2 is also what the waiting parent reports when the background child exits before it
// is ready.
int Fail(const std::string& why) {
  std::cerr << "zefod: " << why << std::endl;
  return 2;
}

// More descriptors than the default soft limit: every client and passed descriptor takes one.
void RaiseDescriptorLimit() {
  struct rlimit rl;
  // Raises only the soft limit, up to the hard limit, which needs no privilege. Failures are
  // ignored.
  if (getrlimit(RLIMIT_NOFILE, &rl) == 0 && rl.rlim_cur < rl.rlim_max) {
    rl.rlim_cur = rl.rlim_max;
    setrlimit(RLIMIT_NOFILE, &rl);
  }
}

// Without --foreground: the service goes to the background and the command returns once it
// is ready (0) or has failed (2). Returns the descriptor the child reports readiness on.
int Daemonize() {
  // Pipe through which the child reports readiness. The parent blocks reading one byte; the child
  // writes 0 once the server reports ready.
  int ready[2];
  if (pipe(ready) != 0) return -1;
  const pid_t pid = fork();
  if (pid < 0) return -1;
  if (pid > 0) {
    close(ready[1]);
    char status = 2;
    // If the child exits without writing, the write end closes, read returns 0 and the parent
    // exits with 2.
    if (read(ready[0], &status, 1) != 1) status = 2;
    // _exit keeps the parent from running exit handlers or flushing stdio buffers it shares with
    // the child.
    _exit(status);
  }
  close(ready[0]);
  // The child starts a new session and so has no controlling terminal. Moving to "/" keeps it from
  // holding the startup directory busy.
  setsid();
  if (chdir("/") != 0) _exit(2);
  return ready[1];
}

}  // namespace

int main(int argc, char** argv) {
  using namespace zefo;
  std::string app_folder_arg, machine_arg, config_path, socket_arg, tcp_arg;
  bool on_access = false, foreground = false;
  for (int i = 1; i < argc; ++i) {
    const std::string a = argv[i];
    // rfind(prefix, 0) == 0 is a starts-with test. Each substr offset is the prefix's length, e.g.
    // 13 for "--app-folder=".
    if (a.rfind("--app-folder=", 0) == 0) app_folder_arg = a.substr(13);
    else if (a.rfind("--machine=", 0) == 0) machine_arg = a.substr(10);
    else if (a.rfind("--config=", 0) == 0) config_path = a.substr(9);
    else if (a.rfind("--socket=", 0) == 0) socket_arg = a.substr(9);
    else if (a.rfind("--tcp=", 0) == 0) tcp_arg = a.substr(6);
    else if (a == "--on-access") on_access = true;
    else if (a == "--foreground") foreground = true;
    else if (a == "--help" || a == "-h") return std::cout << kUsage << "\n", 0;
    else return Fail("unknown option " + a + "\n" + kUsage);
  }

  ServiceConfig config;
  const bool config_given = !config_path.empty();
  // The default file is read only when no --config is given and the file exists. A missing default
  // means built-in settings, but an unreadable --config is an error.
  if (!config_given && access(kDefaultConfig, F_OK) == 0) config_path = kDefaultConfig;
  if (!config_path.empty()) {
    std::ifstream in(config_path);
    if (!in) return Fail(config_path + ": cannot be read");
    std::stringstream text;
    text << in.rdbuf();
    std::string error;
    if (!ParseServiceConfig(text.str(), &config, &error)) return Fail(config_path + ":" + error);
  }
  // Command-line values are applied after the file is parsed, so they override it.
  if (!socket_arg.empty()) config.local_socket = socket_arg;
  if (!tcp_arg.empty()) {
    const size_t colon = tcp_arg.rfind(':');
    std::string error;
    // The port goes through the same setter as the file's TCPSocket key, so it is checked by the
    // same rules.
    if (colon == std::string::npos ||
        !SetServiceConfigKey("TCPSocket", tcp_arg.substr(colon + 1), &config, &error)) {
      return Fail("--tcp needs HOST:PORT");
    }
    config.tcp_addr = tcp_arg.substr(0, colon);
    if (config.tcp_addr.size() > 2 && config.tcp_addr.front() == '[' && config.tcp_addr.back() == ']') {
      config.tcp_addr = config.tcp_addr.substr(1, config.tcp_addr.size() - 2);
    }
  }
  if (on_access) config.on_access = true;
  if (foreground) config.foreground = true;
  // These exclusions only validate ExcludePath entries before anything starts; the engine gets the
  // raw list later.
  Exclusions check;
  for (const std::string& p : config.exclude_paths) {
    if (!check.Add(p)) return Fail("ExcludePath must be an absolute path or *.EXT: " + p);
  }

  ServiceLog log;
  if (!log.Open(config.log_file)) return Fail(config.log_file + ": the log cannot be opened");

  std::unique_ptr<LinuxFileSystem> fs;
  Status s = LinuxFileSystem::Open(ChoosePrefixFolder(machine_arg), &fs);
  if (!s.ok()) return Fail(s.message());
  const std::string exe = ExecutableFolder();
  const std::string host_app = app_folder_arg.empty() ? ResolveAppFolder(exe, exe + "/../share/zefo") : app_folder_arg;
  const std::string app_folder = fs->ToMachinePath(host_app);
  // An empty result means the host folder cannot be reached through the machine file system.
  if (app_folder.empty()) return Fail("the AppFolder is not on this machine: " + host_app);
  DescriptorFileSystem descriptors(fs.get());
  FileAccess fa(&descriptors);
  std::vector<std::pair<Option, int>> overrides;
  // Archives are scanned unless zefod.conf says otherwise, as clamd's ScanArchive.
  overrides.emplace_back(Option::kScanArchives, config.scan_archive >= 0 ? config.scan_archive : 1);
  if (config.heuristic_scan >= 0) overrides.emplace_back(Option::kUseHeuristics, config.heuristic_scan);
  ScanEngine engine(&fa, app_folder, &log, std::move(overrides));
  engine.SetExcludePaths(config.exclude_paths);
  StageOptions stage_options;
  stage_options.limits = {static_cast<int>(config.max_recursion), config.max_files, config.max_file_size,
                          config.max_scan_size, config.max_scan_time};
  stage_options.alert_encrypted = config.alert_encrypted;
  engine.SetStageOptions(stage_options);
  engine.SetSignatureSources(config.database_directories, config.detect_pua);
  engine.SetCacheFolder(config.cache_directory);
  std::string error;
  // Signatures load before Daemonize, so a load failure goes to the terminal with exit status 2
  // and no background process is left.
  if (!engine.Load(&error)) return Fail(error);

  RaiseDescriptorLimit();
  // Once this returns in the child, any Fail below exits the child and the parent exits 2. If pipe
  // or fork fails, -1 comes back and the service goes on in the foreground with no one to notify.
  int ready_fd = config.foreground ? -1 : Daemonize();
  BlockServiceSignals();
  Server server(config, &engine, &descriptors, &log);
  if (!server.Listen(&error)) {
    log.Line(error);
    return Fail(error);
  }
  std::unique_ptr<OnAccess> watcher;
  if (config.on_access) {
    watcher = std::make_unique<OnAccess>(config, &engine, &descriptors, &log);
    if (!watcher->Start(&error)) {
      log.Line(error);
      return Fail(error);
    }
    server.SetOnAccess(watcher.get());
  }
  // mutable because the captured ready_fd is set to -1 after the first READY=1, so the readiness
  // byte is written and the pipe closed only once. Every state still goes to sd_notify when built
  // with systemd.
  server.notify = [ready_fd](const std::string& state) mutable {
#ifdef ZEFO_HAVE_SYSTEMD
    sd_notify(0, state.c_str());
#endif
    if (ready_fd >= 0 && state == "READY=1") {
      const char ok = 0;
      [[maybe_unused]] ssize_t w = write(ready_fd, &ok, 1);
      close(ready_fd);
      ready_fd = -1;
    }
  };
  // Only the background child detaches. Each dup2 copy survives fclose, which closes just the
  // original descriptor. Standard error moves to /dev/null only when a LogFile is set.
  if (ready_fd >= 0) {
    // The background service lets go of the terminal.
    FILE* null = std::fopen("/dev/null", "r+");
    if (null) {
      dup2(fileno(null), 0);
      dup2(fileno(null), 1);
      if (!config.log_file.empty()) dup2(fileno(null), 2);
      std::fclose(null);
    }
  }
  // Run's return value becomes the service's exit status.
  return server.Run();
}
