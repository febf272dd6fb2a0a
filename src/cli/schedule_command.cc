// schedule list | add daily|weekly[:DAY] HH:MM quick|full|PATH | remove ID: scheduled scans as
// systemd user timers.
#include <fcntl.h>
#include <spawn.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "history/schedules.h"
#include "platform/linux/app_folder.h"

// The child is given this process's own environment, so systemctl --user runs with the same
// variables as the caller.
extern char** environ;

namespace zefo {
namespace {

// systemctl --user ARGS..., quietly; true when it succeeded.
bool UserSystemctl(const std::vector<std::string>& args) {
  // Besides --quiet, stdout and stderr are sent to /dev/null below, so systemctl prints nothing
  // and only its exit status counts.
  std::vector<std::string> argv = {"systemctl", "--user", "--quiet"};
  argv.insert(argv.end(), args.begin(), args.end());
  std::vector<char*> raw;
  // data() on a non-const string yields the char* that argv needs; the pointers stay valid because
  // argv is not changed after this.
  for (std::string& a : argv) raw.push_back(a.data());
  raw.push_back(nullptr);
  posix_spawn_file_actions_t io;
  posix_spawn_file_actions_init(&io);
  posix_spawn_file_actions_addopen(&io, 1, "/dev/null", O_WRONLY, 0);
  posix_spawn_file_actions_addopen(&io, 2, "/dev/null", O_WRONLY, 0);
  pid_t pid;
  // posix_spawnp looks systemctl up on PATH; a nonzero return means it could not be started, which
  // counts as failure.
  const int spawned = posix_spawnp(&pid, "systemctl", &io, nullptr, raw.data(), environ);
  posix_spawn_file_actions_destroy(&io);
  if (spawned != 0) return false;
  int status = 0;
  // Waits again when a signal interrupts waitpid.
  while (waitpid(pid, &status, 0) < 0 && errno == EINTR) {
  }
  // True only for a normal exit with code 0; a child ended by a signal counts as failure.
  return WIFEXITED(status) && WEXITSTATUS(status) == 0;
}

// For example, id 7 gives "zefo-scan-7.timer"; enable, disable and the wants link all use this
// name.
std::string TimerName(int id) { return "zefo-scan-" + std::to_string(id) + ".timer"; }

}  // namespace

// The subcommand is chosen by the first argument together with the argument count; any other shape
// fails with the usage text.
int RunSchedule(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("schedule");
  // The units are reached through the machine; the wants link (below) on the host.
  const std::string host_folder = UserUnitFolder();
  const std::string folder = MachineUnitFolder(ctx.fs());
  if (args.size() == 1 && args[0] == "list") {
    const std::vector<Schedule> schedules = ListSchedules(ctx.fs(), folder);
    for (const Schedule& s : schedules) {
      std::cout << s.id << "\t" << s.every << "\t" << s.time << "\t" << s.target << "\n";
    }
    if (schedules.empty()) std::cerr << "No scan is scheduled.\n";
    return kExitOk;
  }
  // add PERIOD TIME TARGET: args[1] is the period, args[2] the time and args[3] the target.
  if (args.size() == 4 && args[0] == "add") {
    std::string target = args[3], error;
    // A path target must exist and is stored as its host path, so a machine-style path given here
    // is kept in host form.
    if (target != "quick" && target != "full") {
      const std::string machine = ctx.MachinePath(target);
      target = machine.empty() ? std::string() : ctx.HostPath(machine);
      if (target.empty() || ctx.fs().GetAttributes(machine) == attr::kInvalid) {
        return CliContext::Fail(kExitUsage, args[3] + ": no such file or folder");
      }
    }
    Schedule s;
    // ParseSchedule checks the period and the time and fills s; a bad value fails with its own
    // message.
    if (!ParseSchedule(args[1], args[2], target, &s, &error)) return CliContext::Fail(kExitUsage, error);
    ScheduleCommand command;
    // The unit runs the zefo-cli beside this executable with the same app folder and machine, so
    // the timed scan sees the same setup.
    command.cli = ExecutableFolder() + "/zefo-cli";
    command.global = {"--app-folder=" + ctx.HostPath(ctx.app_folder())};
    if (!ctx.machine_folder().empty()) command.global.push_back("--machine=" + ctx.machine_folder());
    // s is passed by pointer, and the s.id used below is read only after WriteSchedule has run.
    if (!WriteSchedule(ctx.fs(), folder, &s, command, &error)) return CliContext::Fail(kExitFound, error);
    // Because of the short-circuit, enable is tried only after daemon-reload has succeeded; a
    // failure of either falls back to the wants link.
    if (!UserSystemctl({"daemon-reload"}) || !UserSystemctl({"enable", "--now", TimerName(s.id)})) {
      // No user manager to ask: the timer is wanted by timers.target, so it starts at the next login.
      mkdir((host_folder + "/timers.target.wants").c_str(), 0755);
      const std::string wanted = host_folder + "/timers.target.wants/" + TimerName(s.id);
      // The relative target resolves from the wants folder to the unit in host_folder; EEXIST
      // counts as success, so a link that is already there does not stop the add.
      if (symlink(("../" + TimerName(s.id)).c_str(), wanted.c_str()) != 0 && errno != EEXIST) {
        const std::string why = std::strerror(errno);
        // errno is copied before RemoveSchedule runs, and the unit is removed so that no schedule
        // is left behind without its link.
        RemoveSchedule(ctx.fs(), folder, s.id);
        return CliContext::Fail(kExitFound, wanted + " could not be made: " + why);
      }
      std::cerr << "zefo-cli: systemd's user manager did not answer; " << TimerName(s.id)
                << " starts with the next login" << std::endl;
    }
    // The new id is printed on stdout.
    std::cout << s.id << "\n";
    return kExitOk;
  }
  if (args.size() == 2 && args[0] == "remove") {
    int64_t id;
    // An id that is not decimal fails with the usage text.
    if (!ParseDecimal(args[1], 1000000, &id)) return CliContext::Fail(kExitUsage, usage);
    // The result of disable is ignored; whether the schedule's unit could be removed decides the
    // outcome.
    UserSystemctl({"disable", "--now", TimerName(static_cast<int>(id))});
    if (!RemoveSchedule(ctx.fs(), folder, static_cast<int>(id))) return CliContext::Fail(kExitFound, "no schedule " + args[1]);
    // The reload comes after the unit is removed, so the user manager drops it.
    UserSystemctl({"daemon-reload"});
    return kExitOk;
  }
  return CliContext::Fail(kExitUsage, usage);
}

}  // namespace zefo
