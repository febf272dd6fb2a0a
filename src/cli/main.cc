// zefo-cli: the scriptable face of the program.
#include <iostream>
#include <map>

#include "cli/cli_context.h"
#include "cli/command_docs.h"
#include "cli/command_table.h"
#include "platform/linux/app_folder.h"
#include "platform/linux/linux_file_system.h"
#include "platform/linux/prefix.h"
#include "platform/linux/wine_registry.h"


namespace {

// help: the overall help; help COMMAND: the command's; help --scdoc, --bash-completion and
// --zsh-completion print the manual page's source and the completion scripts the build installs.
int RunHelp(const zefo::CommandArgs& args) {
  using namespace zefo;
  if (args.empty()) return std::cout << OverallHelp(), kExitOk;
  if (args.size() == 1 && args[0] == "--scdoc") return std::cout << CliManualScdoc(), kExitOk;
  if (args.size() == 1 && args[0] == "--bash-completion") return std::cout << BashCompletionScript(), kExitOk;
  if (args.size() == 1 && args[0] == "--zsh-completion") return std::cout << ZshCompletionScript(), kExitOk;
  const CliCommand* c = args.size() == 1 ? FindCliCommand(args[0]) : nullptr;
  if (!c) return CliContext::Fail(kExitUsage, "help takes one command name\n" + OverallHelp());
  std::cout << CommandHelpText(*c);
  return kExitOk;
}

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
      std::cout << OverallHelp();
      return kExitOk;
    } else if (a.rfind("--", 0) == 0) {
      return CliContext::Fail(kExitUsage, "unknown option " + a + "\n" + OverallHelp());
    } else {
      break;
    }
  }
  if (i >= argc) return CliContext::Fail(kExitUsage, std::string("no command given\n") + OverallHelp());
  const std::string command = argv[i];
  const CommandArgs args(argv + i + 1, argv + argc);
  if (command == "help") return RunHelp(args);

  const CliCommand* found = FindCliCommand(command);
  if (!found) return CliContext::Fail(kExitUsage, "unknown command " + command + "\n" + OverallHelp());
  // COMMAND --help (anywhere before a "--" that ends the options) or COMMAND -h: its help.
  for (size_t k = 0; k < args.size() && args[k] != "--"; ++k) {
    if (args[k] == "--help" || (k == 0 && args[k] == "-h")) return std::cout << CommandHelpText(*found), kExitOk;
  }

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
  return found->run(ctx, args);
}
