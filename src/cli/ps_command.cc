// ps: the process manager without windows — the list as the page shows it, the images of a
// process, pause, resume and kill.
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "cli/json.h"
#include "platform/linux/linux_process_table.h"
#include "platform/linux/linux_processes.h"
#include "platform/linux/linux_shell.h"
#include "scan/list_layouts.h"
#include "tools/process_manager.h"
#include "tools/startup_manager.h"

namespace zefo {
namespace {

// Answers Yes and remembers the last text shown.
class YesSink : public MessageSink {
 public:
  // Every question gets Yes, and the text is kept so the kill branch can tell success from
  // failure.
  MessageAnswer Show(const std::string& text, const std::string&, MessageIcon, MessageButtons) override {
    last = text;
    return MessageAnswer::kYes;
  }
  std::string last;
};

// At most 9 digits keeps the value under 1000000000, so it fits in uint32_t and std::stoul cannot
// throw.
bool ParseId(const std::string& s, uint32_t* id) {
  if (s.empty() || s.size() > 9 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *id = static_cast<uint32_t>(std::stoul(s));
  return true;
}

}  // namespace

int RunPs(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("ps");
  if (args.empty()) return CliContext::Fail(kExitUsage, usage);
  const std::string& what = args[0];
  LinuxProcessTable table(&ctx.fs());
  LinuxProcesses processes(&ctx.fs());
  std::vector<uint32_t> ids;
  // Only "list" may carry "--json"; for every other verb each further word must be a process id.
  for (size_t i = 1; i < args.size(); ++i) {
    uint32_t id;
    if (what == "list" && args[i] == "--json") continue;
    if (!ParseId(args[i], &id)) return CliContext::Fail(kExitUsage, args[i] + ": not a process id\n" + usage);
    ids.push_back(id);
  }
  ResultList list;
  list.ApplyLayout(LayoutOf(ListId::kProcess));
  YesSink answers;
  ProcessManagerEnvironment env;
  env.table = &table;
  env.files = &ctx.fa();
  env.messages = &answers;
  env.list = &list;
  // The manager gets its own process id and image path.
  env.own_id = processes.CurrentProcessId();
  env.own_path = processes.ImagePath(env.own_id);
  // The Startup column counts the startup entries that run a process's image, as the page does.
  RegistryLayer reg(ctx.registry());
  LinuxShell shell;
  // The startup manager exists only to answer the Startup column.
  YesSink startup_messages;  // listing the paths asks nothing
  ResultList startup_list;
  StartupManager startup({&reg, &ctx.fs(), &processes, &startup_messages, &shell, &startup_list, ctx.app_folder(), nullptr});
  // The lambda refers to the local startup manager, so manager must not be used after this
  // function returns.
  env.startup_paths = [&startup] { return startup.ListStartupPaths(true); };
  ProcessManager manager(env);

  if (what == "list" && ids.empty()) {
    // Here every extra word was "--json", so any extra word selects JSON.
    const bool json = args.size() > 1;
    manager.RefreshProcessList();
    for (const ListRow& r : list.Rows()) {
      // Column 9 holds the image path; an empty path stays empty instead of being converted.
      const std::string path = r.Column(9).empty() ? "" : ctx.Shown(r.Column(9));
      if (json) {
        // Columns 5 to 7 hold "True" or something else and become JSON booleans; the size goes
        // through JsonNumber, so "1,265,664" becomes 1265664 and an unknown size null.
        std::cout << "{\"name\":" << JsonString(r.text) << ",\"pid\":" << r.Column(3) << ",\"parent\":" << r.Column(4)
                  << ",\"hidden\":" << (r.Column(5) == "True" ? "true" : "false")
                  << ",\"in_debug\":" << (r.Column(6) == "True" ? "true" : "false")
                  << ",\"locked\":" << (r.Column(7) == "True" ? "true" : "false") << ",\"size\":" << JsonNumber(r.Column(8))
                  << ",\"path\":" << JsonString(path) << ",\"startup\":" << JsonString(r.Column(2)) << "}\n";
      } else {
        // Text mode prints the same columns tab-separated, in the same order as the JSON keys.
        std::cout << r.text << "\t" << r.Column(3) << "\t" << r.Column(4) << "\t" << r.Column(5) << "\t" << r.Column(6)
                  << "\t" << r.Column(7) << "\t" << r.Column(8) << "\t" << path << "\t" << r.Column(2) << "\n";
      }
    }
    return kExitOk;
  }
  if (what == "modules" && ids.size() == 1) {
    for (const ModuleInfo& m : processes.Modules(ids[0])) {
      char base[32];
      // The base is printed in lowercase hex with no "0x".
      std::snprintf(base, sizeof(base), "%llx", static_cast<unsigned long long>(m.base));
      // The name is the part after the last backslash; with no backslash rfind gives npos, npos +
      // 1 wraps to 0, and the whole path is used.
      std::cout << base << "\t" << m.size << "\t" << m.path.substr(m.path.rfind('\\') + 1) << "\t" << ctx.Shown(m.path)
                << "\n";
    }
    return kExitOk;
  }
  if ((what == "pause" || what == "resume") && !ids.empty()) {
    for (uint32_t id : ids) {
      // The second argument is true for resume and false for pause; each id is tried and reported
      // even after a failure.
      const bool ok = table.Suspend(id, what == "resume");
      std::cout << id << "\t" << (what == "pause" ? (ok ? "Paused" : "Ps-Failed") : (ok ? "Resumed" : "Rs-Failed")) << "\n";
    }
    return kExitOk;
  }
  if (what == "kill" && ids.size() == 1) {
    manager.RefreshProcessList();
    bool listed = false;
    // Every row showing the id is selected, so the kill acts on whatever rows the refreshed list
    // has for it.
    for (int i = 0; i < list.RowCount(); ++i) {
      if (list.Row(i).Column(3) == std::to_string(ids[0])) {
        list.SetSelected(i, true);
        listed = true;
      }
    }
    if (!listed) return CliContext::Fail(kExitFound, std::to_string(ids[0]) + ": no such process");
    // The kill runs through the same menu command as the page; its confirmation is answered Yes by
    // the sink.
    manager.MenuCommand("mnKillProc");
    std::cout << answers.last << "\n";
    // Success is decided only by the last message text being exactly "Success".
    return answers.last == "Success" ? kExitOk : kExitFound;
  }
  return CliContext::Fail(kExitUsage, usage);
}

}  // namespace zefo
