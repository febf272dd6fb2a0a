// zefo-cli: the scriptable face of the program.
#include <iostream>
#include <map>

#include "cli/cli_context.h"
#include "platform/linux/app_folder.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/prefix.h"
#include "platform/linux/wine_registry.h"

namespace {

constexpr char kUsage[] =
    "usage: zefo-cli [--app-folder=DIR] [--machine=DIR] [--machine-paths] COMMAND ARGS...\n"
    "commands: scan, fingerprint, he3, xor, db, settings, archive, inflate, pe, lnk, quarantine, watch, drives, lock, attrib, ps, reg, startup, tweak, shell, onaccess, exclude, history, schedule";

}  // namespace

int main(int argc, char** argv) {
  using namespace zefo;
  std::string app_folder_arg, machine_arg;
  bool machine_paths = false;
  int i = 1;
  for (; i < argc; ++i) {
    std::string a = argv[i];
    if (a.rfind("--app-folder=", 0) == 0) app_folder_arg = a.substr(13);
    else if (a.rfind("--machine=", 0) == 0) machine_arg = a.substr(10);
    else if (a == "--machine-paths") machine_paths = true;
    else if (a == "--help" || a == "-h") {
      std::cout << kUsage << "\n";
      return kExitOk;
    } else if (a.rfind("--", 0) == 0) {
      return CliContext::Fail(kExitUsage, "unknown option " + a + "\n" + kUsage);
    } else {
      break;
    }
  }
  if (i >= argc) return CliContext::Fail(kExitUsage, std::string("no command given\n") + kUsage);
  const std::string command = argv[i];
  const CommandArgs args(argv + i + 1, argv + argc);

  static const std::map<std::string, int (*)(CliContext&, const CommandArgs&)> kCommands = {
      {"scan", RunScan}, {"fingerprint", RunFingerprint}, {"he3", RunHe3},
      {"xor", RunXor},   {"db", RunDb},                   {"settings", RunSettings},
      {"archive", RunArchive}, {"inflate", RunInflate}, {"pe", RunPe}, {"lnk", RunLnk}, {"quarantine", RunQuarantine}, {"watch", RunWatch},
      {"drives", RunDrives}, {"lock", RunLock}, {"attrib", RunAttrib}, {"ps", RunPs},
      {"reg", RunReg}, {"startup", RunStartup}, {"tweak", RunTweak}, {"shell", RunShell},
      {"onaccess", RunOnAccess}, {"exclude", RunExclude}, {"history", RunHistory}, {"schedule", RunSchedule},
  };
  auto it = kCommands.find(command);
  if (it == kCommands.end()) return CliContext::Fail(kExitUsage, "unknown command " + command + "\n" + kUsage);

  std::unique_ptr<LinuxFileSystem> fs;
  Status s = LinuxFileSystem::Open(ChoosePrefixFolder(machine_arg), &fs);
  if (!s.ok()) return CliContext::Fail(kExitUsage, s.message());
  CliContext probe(fs.get(), "", machine_paths);
  // Without --app-folder: the executable's folder, or for an installed program (whose
  // folder the user cannot write) the user's data folder, as the desktop program uses.
  const std::string exe = ExecutableFolder();
  std::string app_folder =
      probe.MachinePath(app_folder_arg.empty() ? ResolveAppFolder(exe, exe + "/../share/zefo") : app_folder_arg);
  if (app_folder.empty()) return CliContext::Fail(kExitUsage, "the AppFolder is not on this machine");
  CliContext ctx(fs.get(), app_folder, machine_paths);
  WineRegistry registry(fs->prefix());
  ctx.set_registry(&registry);
  ctx.set_machine_folder(fs->prefix());
  return it->second(ctx, args);
}
