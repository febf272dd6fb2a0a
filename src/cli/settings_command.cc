// settings show|write: the settings file.
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "core/settings.h"

namespace zefo {

// show PATH prints the loaded settings as text; write PATH needs exactly kOptionCount values after
// the path.
int RunSettings(CliContext& ctx, const CommandArgs& args) {
  if (args.size() == 2 && args[0] == "show") {
    std::string path;
    if (!ctx.RequireFile(args[1], &path)) return kExitUsage;
    Settings s;
    LoadSettings(ctx.fa(), path, &s);
    std::cout << s.ToText() << "\n";
    return kExitOk;
  }
  if (args.size() == 2 + kOptionCount && args[0] == "write") {
    std::string path = ctx.MachinePath(args[1]);
    if (path.empty()) return CliContext::Fail(kExitUsage, args[1] + ": not a path on this machine");
    Settings s;
    // Boxes are numbered from 1 and box N reads args[1 + N], so "write P 1 0 ..." stores 1 in box
    // 1 and 0 in box 2.
    for (int box = 1; box <= kOptionCount; ++box) {
      const std::string& v = args[1 + box];
      if (v != "0" && v != "1" && v != "2") {
        return CliContext::Fail(kExitUsage, "value " + std::to_string(box) + " is \"" + v + "\"; values are 0, 1 or 2");
      }
      // v has been checked to be "0", "1" or "2", so v[0] - '0' gives 0 to 2.
      s.Store(box, v[0] - '0');
    }
    if (!SaveSettings(ctx.fa(), path, s)) return CliContext::Fail(kExitUsage, args[1] + ": cannot be written");
    return kExitOk;
  }
  return CliContext::Fail(kExitUsage, UsageOf("settings"));
}

}  // namespace zefo
