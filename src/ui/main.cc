// zefo: the desktop program. Takes only the system's switches: "/S path|path|" (scan from the
// file manager's menu), "/U" (open the main window), nothing (start in the background). A
// program already running in the session takes a later start's switches instead.
#include <QApplication>
#include <algorithm>
#include <iostream>
#include <thread>

#include "core/command_line.h"
#include "core/shell_integration.h"
#include "platform/linux/app_folder.h"
#include "platform/linux/desktop_entries.h"
#include "platform/linux/wine_registry.h"
#include "platform/linux/file_manager_windows.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/prefix.h"
#include "ui/cli_schedules.h"
#include "ui/desktop.h"
#include "ui/start_handover.h"
#include "ui/theme.h"

int main(int argc, char** argv) {
  using namespace zefo;
  QApplication app(argc, argv);
  QApplication::setApplicationName("ZEFO Antivirus Plus");
  QApplication::setDesktopFileName("zefo");
  QApplication::setWindowIcon(ui::Picture("logo"));
  QApplication::setQuitOnLastWindowClosed(false);
  ui::ApplyTheme(app);

  std::unique_ptr<LinuxFileSystem> fs;
  const Status opened = LinuxFileSystem::Open(ChoosePrefixFolder(""), &fs);
  if (!opened.ok()) {
    std::cerr << "zefo: " << opened.message() << std::endl;
    return 2;
  }
  const std::string exe = ExecutableFolder();
  const std::string host_app_folder = ResolveAppFolder(exe, exe + "/../share/zefo");
  ui::DesktopOptions options;
  options.fs = fs.get();
  options.shell_windows = [&fs] { return OpenFileManagerWindows(fs.get()); };
  options.app_folder = fs->ToMachinePath(host_app_folder);
  if (options.app_folder.empty()) {
    std::cerr << "zefo: the program's folder " << host_app_folder << " is not on the machine" << std::endl;
    return 2;
  }
  // Qt may have taken its own options (-style, ...) out of argv already.
  const QStringList qt_args = QCoreApplication::arguments();
  std::vector<std::string> args;
  for (qsizetype i = 1; i < qt_args.size(); ++i) args.push_back(qt_args[i].toStdString());
  const auto machine_arguments = [&fs](const std::vector<std::string>& host_args) {
    return ArgumentText(host_args, [&fs](const std::string& host) { return fs->ToMachinePath(host); });
  };
  const std::string arguments = machine_arguments(args);

  // One program per user session: a running one takes this start's request.
  const char* instance_socket = getenv("ZEFO_INSTANCE_SOCKET");
  ui::StartHandover handover(instance_socket && instance_socket[0] == '/' ? instance_socket
                                                                          : UserInstanceSocketPath());
  if (handover.HandToRunning(args)) return 0;

  // The registry of the machine, and what the settings change outside the program.
  WineRegistry registry(fs->prefix());
  RegistryLayer registry_layer(&registry);
  DesktopEntries desktop_entries(exe + "/zefo");
  RegistryShellIntegration shell_integration(&registry_layer, options.app_folder, "zefo", &desktop_entries);
  options.registry = &registry;
  options.shell_integration = &shell_integration;
  options.has_file_manager = [] { return FileManagerProcess() != 0; };
  options.restart_file_manager = [] { std::thread([] { RestartFileManager(); }).detach(); };
  // The scan service's socket: the installed one, or where ZEFO_SERVICE_SOCKET says.
  const char* service = getenv("ZEFO_SERVICE_SOCKET");
  options.service_socket = service && service[0] == '/' ? service : "/run/zefo/zefod.sock";
  options.history_path = UserHistoryPath();
  options.cache_path = UserCleanFileCachePath();
  options.splash_step_ms = 400;
  // The scans check files on every processor the machine has (up to 8), as zefo-cli can.
  options.scan_threads = static_cast<int>(std::clamp(std::thread::hardware_concurrency(), 1u, 8u));
  options.schedules = ui::CliScheduleHooks(fs.get(), exe + "/zefo-cli", {"--app-folder=" + host_app_folder, "--machine=" + fs->prefix()});

  ui::Desktop desktop(options);
  QObject::connect(&desktop, &ui::Desktop::ended, &app, [&app] { app.exit(0); }, Qt::QueuedConnection);
  if (!desktop.Start(arguments)) return 1;
  handover.Listen([&](const std::vector<std::string>& later) { desktop.HandOver(machine_arguments(later)); });
  return app.exec();
}
