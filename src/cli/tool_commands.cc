// drives, lock and attrib: the scan drive list, the flash-disk lock and the attribute tool.
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "scan/scan_targets.h"
#include "tools/attribute_tool.h"
#include "tools/disk_lock.h"

namespace zefo {
namespace {

// Any drive type not named here is shown as "other".
const char* TypeName(DriveType t) {
  switch (t) {
    case DriveType::kFixed: return "fixed";
    case DriveType::kRemovable: return "removable";
    case DriveType::kOptical: return "optical";
    default: return "other";
  }
}

// "E:", "e:\" or the host folder of a drive root as the root "E:\"; empty when it is none.
std::string RootOf(CliContext& ctx, const std::string& arg) {
  // For example, "e:" becomes "e:\" and then "E:\"; only three-character roots are upper-cased,
  // and longer paths go to IsLockableRoot as they are.
  std::string m = ctx.MachinePath(arg);
  if (m.size() == 2 && m[1] == ':') m += '\\';
  // Subtracting 32 turns an ASCII lowercase letter into its uppercase form.
  if (m.size() == 3 && m[0] >= 'a' && m[0] <= 'z') m[0] = static_cast<char>(m[0] - 32);
  return IsLockableRoot(m) ? m : "";
}

}  // namespace

// Prints one line per drive: the shown root, a tab and the drive type.
int RunDrives(CliContext& ctx, const CommandArgs& args) {
  if (!args.empty()) return CliContext::Fail(kExitUsage, UsageOf("drives"));
  for (const std::string& root : BuildDriveList(ctx.fs())) {
    std::cout << ctx.Shown(root) << "\t" << TypeName(ctx.fs().GetDriveType(root)) << "\n";
  }
  return kExitOk;
}

int RunLock(CliContext& ctx, const CommandArgs& args) {
  const std::string usage = UsageOf("lock");
  // The verb is checked before any root, so a bad verb is reported as a usage error rather than as
  // a bad root.
  if (args.empty() || (args[0] != "status" && args[0] != "add" && args[0] != "remove")) {
    return CliContext::Fail(kExitUsage, usage);
  }
  std::vector<std::string> roots;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string root = RootOf(ctx, args[i]);
    if (root.empty()) return CliContext::Fail(kExitUsage, args[i] + ": not a drive root C:\\ to Z:\\");
    roots.push_back(root);
  }
  // status with no roots reports on every drive in the drive list; add and remove need at least
  // one root.
  if (roots.empty()) {
    if (args[0] != "status") return CliContext::Fail(kExitUsage, usage);
    ResultList dlock;
    BuildDriveList(ctx.fs(), &dlock);
    for (const ListRow& row : dlock.Rows()) roots.push_back(row.text);
  }
  for (const std::string& root : roots) {
    // The status is printed after the change, so each line shows the result of the change.
    if (args[0] == "add") LockDrive(ctx.fs(), root);
    if (args[0] == "remove") UnlockDrive(ctx.fs(), root);
    std::cout << ctx.Shown(root) << "\t" << LockStatus(ctx.fs(), root) << "\n";
  }
  return kExitOk;
}

int RunAttrib(CliContext& ctx, const CommandArgs& args) {
  StderrMessageSink messages;
  AttributeTool tool(&ctx.fs(), &messages);
  std::string folder;
  const char* boxes[] = {"--archive", "--read-only", "--hidden", "--system"};
  // Attribute flags can repeat and come in any order; at most one other argument is taken, the
  // folder.
  for (const std::string& a : args) {
    bool box = false;
    for (int i = 0; i < 4; ++i) {
      if (a == boxes[i]) {
        tool.SetBox(i, true);
        box = true;
      }
    }
    if (box) continue;
    // A second folder or an unknown option fails with the usage text.
    if (a.rfind("--", 0) == 0 || !folder.empty()) {
      return CliContext::Fail(kExitUsage, UsageOf("attrib"));
    }
    folder = a;
  }
  const std::string machine = folder.empty() ? std::string() : ctx.MachinePath(folder);
  // Both checks must pass: the directory bit must be set and the attributes must not be kInvalid.
  if (machine.empty() || !(ctx.fs().GetAttributes(machine) & attr::kDirectory) ||
      ctx.fs().GetAttributes(machine) == attr::kInvalid) {
    return CliContext::Fail(kExitUsage, (folder.empty() ? std::string("no folder given") : folder + ": no such folder"));
  }
  tool.SetFolder(machine);
  // Only the number of files that ClickScan reports is printed.
  std::cout << "files: " << tool.ClickScan().files << "\n";
  return kExitOk;
}

}  // namespace zefo
