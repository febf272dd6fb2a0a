// The desktop program under load, offscreen: start-up time to a shown main window with the
// given database, a Custom Scan of a tree through the window's model and its worker thread
// (the event loop's longest stall, files per second) against zefo-cli scan of the same tree
// in the same run. Prints the figures and their goals; asserts nothing.
//
// window_bench PREFIX APP_FOLDER TREE ZEFO_CLI FOLDER   (host paths; APP_FOLDER holds
// VirDb\db1.dbC and Setting.ini; FOLDER a big folder that real-time protection checks while
// the event loop is watched)
#include <QApplication>
#include <QEventLoop>
#include <QTimer>
#include <QMessageBox>
#include <atomic>
#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <iostream>
#include <string>
#include <thread>

#include "platform/fake/fake_shell_windows.h"
#include "platform/linux/linux_file_system.h"
#include "platform/machine_path.h"
#include "ui/desktop.h"
#include "ui/stall_probe.h"
#include "ui/theme.h"

namespace {

using zefo::ui::Desktop;
using zefo::ui::DesktopOptions;

template <typename F>
void RunUntil(F done) {
  // The event loop as the program runs it: asleep until an event or the next look (a loop
  // that only spins would take a processor from the scan's threads).
  while (!done()) {
    QEventLoop loop;
    QTimer::singleShot(2, &loop, &QEventLoop::quit);
    loop.exec();
  }
}

std::unique_ptr<Desktop> MakeDesktop(zefo::FileSystem* fs, const std::string& app, const std::string& tree,
                                     zefo::FakeShell* shell = nullptr, int threads = 1) {
  DesktopOptions o;
  o.fs = fs;
  o.scan_threads = threads;
  if (shell) o.shell_windows = shell->factory();
  o.app_folder = app;
  o.pick_scan_folder = [tree] { return tree; };
  auto d = std::make_unique<Desktop>(o);
  d->messages().before_show = [](QMessageBox&) { return true; };
  return d;
}

double Seconds(std::chrono::steady_clock::time_point since) {
  return std::chrono::duration<double>(std::chrono::steady_clock::now() - since).count();
}

}  // namespace

int main(int argc, char** argv) {
  qputenv("QT_QPA_PLATFORM", "offscreen");
  QApplication app(argc, argv);
  zefo::ui::ApplyTheme(app);
  if (argc < 6) {
    std::cerr << "usage: window_bench PREFIX APP_FOLDER TREE ZEFO_CLI FOLDER\n";
    return 2;
  }
  const std::string prefix = argv[1], app_host = argv[2], tree_host = argv[3], cli = argv[4];
  std::unique_ptr<zefo::LinuxFileSystem> fs;
  if (!zefo::LinuxFileSystem::Open(prefix, &fs).ok()) return 2;
  const std::string app_folder = fs->ToMachinePath(app_host), tree = fs->ToMachinePath(tree_host);

  // Start-up to a shown main window, best of three.
  double startup = 1e9;
  int records = 0;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    auto d = MakeDesktop(fs.get(), app_folder, tree);
    d->Start("/U");
    RunUntil([&] { return d->main_window().isVisible(); });
    QCoreApplication::processEvents();
    startup = std::min(startup, Seconds(t0));
    records = d->program().signatures().count();
  }

  // The Custom Scan through the window against zefo-cli on the same tree and AppFolder (no
  // clean-file cache on either side), on 1 and 2 threads, best of three each; the probe
  // timer sees every stall of the window's event loop.
  double longest_stall_ms = 0;
  int64_t files = 0;
  double window_rate[3] = {0, 0, 0}, cli_rate[3] = {0, 0, 0};
  for (int threads = 1; threads <= 2; ++threads) {
    auto d = MakeDesktop(fs.get(), app_folder, tree, nullptr, threads);
    d->Start("/U");
    for (int i = 0; i < 3; ++i) {
      zefo::ui::StallProbe probe;
      const auto t0 = std::chrono::steady_clock::now();
      d->program().ClickScan(2);
      RunUntil([&] { return !d->worker().busy() && !d->program().scanner().running(); });
      const double s = Seconds(t0);
      files = d->program().scanner().job().scanned;
      window_rate[threads] = std::max(window_rate[threads], files / s);
      longest_stall_ms = std::max(longest_stall_ms, static_cast<double>(probe.longest_ms()));
    }
    const std::string command = "'" + cli + "' --machine='" + prefix + "' --app-folder='" + app_host +
                                "' scan --no-cache --threads=" + std::to_string(threads) + " '" + tree_host +
                                "' > /dev/null 2>&1";
    for (int i = 0; i < 3; ++i) {
      const auto t0 = std::chrono::steady_clock::now();
      if (std::system(command.c_str()) == -1) return 2;
      cli_rate[threads] = std::max(cli_rate[threads], files / Seconds(t0));
    }
  }

  // Real-time protection checks a big folder opened in the file manager.
  double folder_stall_ms = 0, folder_s = 0;
  int folder_files = 0;
  {
    zefo::FakeShell shell;
    auto rt = MakeDesktop(fs.get(), app_folder, tree, &shell);
    rt->Start("/U");
    rt->program().settings().ClickTurnOn();
    std::vector<zefo::FindData> entries;
    fs->ListFolder(fs->ToMachinePath(argv[5]), &entries);
    folder_files = static_cast<int>(entries.size());
    zefo::ui::StallProbe probe;
    const auto t0 = std::chrono::steady_clock::now();
    shell.Open(zefo::ShellLocationUrl(fs->ToMachinePath(argv[5])));
    std::atomic<bool> drained{false};
    std::thread waiter([&] {
      rt->program().DrainRealTimeChecks();
      drained = true;
    });
    RunUntil([&] { return drained.load(); });
    waiter.join();
    folder_s = Seconds(t0);
    folder_stall_ms = static_cast<double>(probe.longest_ms());
  }

  std::printf("\nstart-up to a shown main window (%d records): %.0f ms (goal < 300 ms)\n", records, startup * 1000);
  std::printf("longest event-loop stall during a scan:       %.0f ms (goal < 50 ms)\n", longest_stall_ms);
  for (int threads = 1; threads <= 2; ++threads) {
    std::printf("%d thread%s: Custom Scan through the window %8.0f files/s (%lld files), zefo-cli %8.0f files/s: "
                "%.2f (goal >= 0.95)\n",
                threads, threads > 1 ? "s" : " ", window_rate[threads], static_cast<long long>(files),
                cli_rate[threads], window_rate[threads] / cli_rate[threads]);
  }
  std::printf("real-time check of a %d-file folder: %.0f ms, longest event-loop stall %.0f ms\n", folder_files,
              folder_s * 1000, folder_stall_ms);
  return 0;
}
