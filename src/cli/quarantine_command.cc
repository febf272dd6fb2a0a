// quarantine add|list|restore|delete: the quarantine store in AppFolder\Quarantine.
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "cli/history_record.h"
#include "core/file_helpers.h"
#include "platform/machine_path.h"
#include "remedy/quarantine_store.h"

namespace zefo {

int RunQuarantine(CliContext& ctx, const CommandArgs& args) {
  QuarantineStore store(&ctx.fa(), ctx.app_folder());
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "add" && args.size() >= 2) {
    std::vector<std::string> paths;
    for (size_t i = 1; i < args.size(); ++i) {
      std::string p;
      if (!ctx.RequireFile(args[i], &p)) return kExitUsage;
      paths.push_back(p);
    }
    int code = kExitOk;
    for (size_t i = 0; i < paths.size(); ++i) {
      std::string q;
      if (store.QuarantineFile(paths[i], &q)) {
        std::cout << ctx.Shown(q) << "\n";
      } else {
        code = CliContext::Fail(kExitFound, args[i + 1] + (q.empty() ? ": not quarantined, the file stays where it is"
                                                                      : ": quarantined, but the file could not be deleted"));
      }
    }
    return code;
  }
  if (verb == "list" && args.size() == 1) {
    std::string out;
    for (const QuarantineRow& r : store.LoadQuarantineList()) {
      out += r.file_name + "\t" + ctx.Shown(r.old_path) + "\t" + ctx.Shown(r.quarantine_path) + "\n";
    }
    std::cout << out;
    return kExitOk;
  }
  if ((verb == "restore" && (args.size() == 2 || args.size() == 3)) || (verb == "delete" && args.size() == 2)) {
    std::string q;
    if (!ctx.RequireFile(args[1], &q)) return kExitUsage;
    if (verb == "delete") {
      return DeleteFileForced(ctx.fs(), q) ? kExitOk : CliContext::Fail(kExitFound, args[1] + ": cannot be deleted");
    }
    std::string dest;
    if (args.size() == 3) {
      dest = ctx.MachinePath(args[2]);
      if (FolderExists(ctx.fs(), dest)) {  // a folder: the file goes into it under its name
        for (const QuarantineRow& r : store.LoadQuarantineList()) {
          if (r.quarantine_path == q) dest = JoinMachinePath(dest, r.file_name);
        }
      }
    } else {
      for (const QuarantineRow& r : store.LoadQuarantineList()) {
        if (r.quarantine_path == q) dest = r.old_path;
      }
    }
    if (dest.empty()) return CliContext::Fail(kExitUsage, args[1] + ": not a quarantine file of this AppFolder");
    std::string old_path;
    for (const QuarantineRow& r : store.LoadQuarantineList()) {
      if (r.quarantine_path == q) old_path = r.old_path;
    }
    if (!store.RestoreQuarantined(q, dest)) {
      return CliContext::Fail(kExitFound, ctx.Shown(dest) + ": cannot be written; the quarantine file stays");
    }
    // The history's newest detection of the file says it came back.
    if (!old_path.empty()) {
      ScanHistory history(UserHistoryPath());
      CliRecorder(ctx, &history).SetAction(old_path, "restored");
    }
    std::cout << ctx.Shown(dest) << "\n";
    return kExitOk;
  }
  return CliContext::Fail(kExitUsage, UsageOf("quarantine"));
}

}  // namespace zefo
