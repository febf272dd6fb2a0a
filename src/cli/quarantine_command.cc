// quarantine add|list|restore|delete: the quarantine store in AppFolder\Quarantine.
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "cli/history_record.h"
#include "cli/json.h"
#include "core/file_helpers.h"
#include "core/path_text.h"
#include "platform/machine_path.h"
#include "remedy/quarantine_store.h"

namespace zefo {
namespace {

// The bytes the quarantined file had: the quarantine file holds its old path and then each
// byte as one UTF-16 code unit.
int64_t QuarantinedSize(FileSystem& fs, const QuarantineRow& r) {
  // Example: old path "C:\a.exe" is 8 UTF-16 units or 16 bytes, so a 216-byte quarantine file held
  // (216 - 16) / 2 = 100 bytes; -1 when the file cannot be opened or is shorter than its path.
  std::unique_ptr<File> f;
  if (!fs.OpenFile(r.quarantine_path, Access::kRead, Disposition::kOpenExisting, &f).ok()) return -1;
  const int64_t size = f->Size();
  const int64_t path_bytes = static_cast<int64_t>(ToUtf16(r.old_path).size()) * 2;
  return size >= path_bytes ? (size - path_bytes) / 2 : -1;
}

// What "restore NAME" and "delete NAME" mean by NAME: a quarantine file (its path, or its
// name in the folder), or the file name that "quarantine list" prints when one row has it.
// False with *why set when it names none or several.
bool FindQuarantined(CliContext& ctx, QuarantineStore& store, const std::string& name, QuarantineRow* found,
                     std::string* why) {
  // A quarantine-file match returns at once, even after file-name matches were already collected.
  const std::vector<QuarantineRow> rows = store.LoadQuarantineList();
  const std::string machine = ctx.MachinePath(name);
  std::vector<const QuarantineRow*> by_name;
  for (const QuarantineRow& r : rows) {
    // The machine-path comparison is skipped when the name does not convert, but the bare-name
    // comparison still applies.
    if ((!machine.empty() && r.quarantine_path == machine) || NamePart(r.quarantine_path) == name) {
      *found = r;
      return true;
    }
    // Rows without a file name never match by name.
    if (!r.file_name.empty() && r.file_name == name) by_name.push_back(&r);
  }
  if (by_name.size() == 1) {
    *found = *by_name[0];
    return true;
  }
  if (by_name.empty()) {
    *why = name + ": not in the quarantine (quarantine list names what is)";
  } else {
    *why = name + ": " + std::to_string(by_name.size()) + " quarantined files have this name; name the quarantine file:";
    // Each candidate is listed by its quarantine file name with its old path, so the user can pick
    // one.
    for (const QuarantineRow* r : by_name) *why += "\n  " + NamePart(r->quarantine_path) + "\t" + ctx.Shown(r->old_path);
  }
  return false;
}

// Every row counts as a file, but only positive sizes add to bytes; an unknown size is null in
// JSON.
int List(CliContext& ctx, QuarantineStore& store, bool json) {
  std::string out;
  int64_t files = 0, bytes = 0;
  for (const QuarantineRow& r : store.LoadQuarantineList()) {
    const int64_t size = QuarantinedSize(ctx.fs(), r);
    ++files;
    if (size > 0) bytes += size;
    if (json) {
      out += "{\"name\":" + JsonString(r.file_name) + ",\"old_path\":" + JsonString(ctx.Shown(r.old_path)) +
             ",\"quarantine_file\":" + JsonString(ctx.Shown(r.quarantine_path)) +
             ",\"size\":" + (size >= 0 ? std::to_string(size) : std::string("null")) + "}\n";
    } else {
      out += r.file_name + "\t" + ctx.Shown(r.old_path) + "\t" + ctx.Shown(r.quarantine_path) + "\n";
    }
  }
  if (json) out += "{\"summary\":{\"files\":" + std::to_string(files) + ",\"bytes\":" + std::to_string(bytes) + "}}\n";
  std::cout << out;
  // The empty notice goes to stderr only in text mode; JSON still prints its summary.
  if (files == 0 && !json) std::cerr << "The quarantine is empty.\n";
  return kExitOk;
}

}  // namespace

int RunQuarantine(CliContext& ctx, const CommandArgs& args) {
  // The store lives in the AppFolder and writes through ctx.fa().
  QuarantineStore store(&ctx.fa(), ctx.app_folder());
  const std::string verb = args.empty() ? "" : args[0];
  if (verb == "add" && args.size() >= 2) {
    std::vector<std::string> paths;
    // Every path is checked first, so one bad argument stops the command before any file moves.
    for (size_t i = 1; i < args.size(); ++i) {
      std::string p;
      if (!ctx.RequireFile(args[i], &p)) return kExitUsage;
      paths.push_back(p);
    }
    int code = kExitOk;
    for (size_t i = 0; i < paths.size(); ++i) {
      std::string q;
      // After a failure a non-empty q means the copy was made but the original remains.
      if (store.QuarantineFile(paths[i], &q)) {
        std::cout << ctx.Shown(q) << "\n";
      } else {
        // Paths are indexed from 0 while args has the verb first, hence i + 1; the loop goes on
        // after a failure and returns the failing exit code.
        code = CliContext::Fail(kExitFound, args[i + 1] + (q.empty() ? ": not quarantined, the file stays where it is"
                                                                      : ": quarantined, but the file could not be deleted"));
      }
    }
    return code;
  }
  if (verb == "list" && (args.size() == 1 || (args.size() == 2 && args[1] == "--json"))) {
    // A second word can only be "--json" here, so two words mean JSON output.
    return List(ctx, store, args.size() == 2);
  }
  if ((verb == "restore" && (args.size() == 2 || args.size() == 3)) || (verb == "delete" && args.size() == 2)) {
    QuarantineRow row;
    std::string why;
    // A name that matches nothing, or several rows, is a usage error with the reason from
    // FindQuarantined.
    if (!FindQuarantined(ctx, store, args[1], &row, &why)) return CliContext::Fail(kExitUsage, why);
    const std::string& q = row.quarantine_path;
    if (verb == "delete") {
      // delete removes only the quarantine file; nothing is written back.
      return DeleteFileForced(ctx.fs(), q) ? kExitOk : CliContext::Fail(kExitFound, args[1] + ": cannot be deleted");
    }
    std::string dest = row.old_path;
    if (args.size() == 3) {
      // A destination that names an existing folder gets the file's own name appended.
      dest = ctx.MachinePath(args[2]);
      // A folder: the file goes into it under its name.
      if (FolderExists(ctx.fs(), dest)) dest = JoinMachinePath(dest, row.file_name);
    }
    // The destination is empty when the row has no old path and none was given, or when the given
    // destination does not convert to a machine path.
    if (dest.empty()) return CliContext::Fail(kExitUsage, args[1] + ": the quarantine file names no old path");
    // On failure the quarantine file is kept, so the restore can be tried again.
    if (!store.RestoreQuarantined(q, dest)) {
      return CliContext::Fail(kExitFound, ctx.Shown(dest) + ": cannot be written; the quarantine file stays");
    }
    // The history's newest detection of the file says it came back.
    if (!row.old_path.empty()) {
      ScanHistory history(UserHistoryPath());
      CliRecorder(ctx, &history).SetAction(row.old_path, "restored");
    }
    std::cout << ctx.Shown(dest) << "\n";
    return kExitOk;
  }
  return CliContext::Fail(kExitUsage, UsageOf("quarantine"));
}

}  // namespace zefo
