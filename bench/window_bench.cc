// The desktop program under load, offscreen: start-up time to a shown main window with the
// given database, a Custom Scan of a tree through the window's model and its worker thread
// (the event loop's longest stall, files per second) against zefo-cli scan of the same tree
// in the same run. Prints the figures and their goals; asserts nothing.
//
// window_bench PREFIX APP_FOLDER TREE ZEFO_CLI FOLDER   (host paths; APP_FOLDER holds
// VirDb\db1.dbC and Setting.ini; FOLDER a big folder that real-time protection checks while
// the event loop is watched)
#include <QApplication>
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
  while (!done()) QCoreApplication::processEvents(QEventLoop::AllEvents, 5);
}

std::unique_ptr<Desktop> MakeDesktop(zefo::FileSystem* fs, const std::string& app, const std::string& tree,
                                     zefo::FakeShell* shell = nullptr) {
  DesktopOptions o;
  o.fs = fs;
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
  app.setStyleSheet(zefo::ui::StyleSheet());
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

  // The Custom Scan through the window, best of three; the probe timer sees every stall.
  auto d = MakeDesktop(fs.get(), app_folder, tree);
  d->Start("/U");
  double window_rate = 0, longest_stall_ms = 0;
  int64_t files = 0;
  for (int i = 0; i < 3; ++i) {
    zefo::ui::StallProbe probe;
    const auto t0 = std::chrono::steady_clock::now();
    d->program().ClickScan(2);
    RunUntil([&] { return !d->worker().busy() && !d->program().scanner().running(); });
    const double s = Seconds(t0);
    files = d->program().scanner().job().scanned;
    window_rate = std::max(window_rate, files / s);
    longest_stall_ms = std::max(longest_stall_ms, static_cast<double>(probe.longest_ms()));
  }

  // zefo-cli scan of the same tree with the same AppFolder, best of three.
  const std::string command = "'" + cli + "' --machine='" + prefix + "' --app-folder='" + app_host + "' scan '" +
                              tree_host + "' > /dev/null 2>&1";
  double cli_rate = 0;
  for (int i = 0; i < 3; ++i) {
    const auto t0 = std::chrono::steady_clock::now();
    const int rc = std::system(command.c_str());
    if (rc == -1) return 2;
    cli_rate = std::max(cli_rate, files / Seconds(t0));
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
  std::printf("Custom Scan through the window: %8.0f files/s (%lld files)\n", window_rate,
              static_cast<long long>(files));
  std::printf("zefo-cli scan of the same tree: %8.0f files/s\n", cli_rate);
  std::printf("window / zefo-cli:              %8.2f (goal >= 0.95)\n", window_rate / cli_rate);
  std::printf("real-time check of a %d-file folder: %.0f ms, longest event-loop stall %.0f ms\n", folder_files,
              folder_s * 1000, folder_stall_ms);
  return 0;
}
