// db info|list|lookup|add: the signature database file.
#include <ctime>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "core/file_helpers.h"
#include "signatures/fingerprint.h"
#include "signatures/signature_table.h"

namespace zefo {
namespace {

int Usage() {
  return CliContext::Fail(kExitUsage, UsageOf("db"));
}

// The decoded text of a database file; false (message printed) when it is not one.
bool DatabaseText(CliContext& ctx, const std::string& arg, std::string* path, std::string* text) {
  if (!ctx.RequireFile(arg, path)) return false;
  Bytes data;
  if (!ReadFileBytes(ctx.fa(), *path, &data, INT32_MAX)) {
    CliContext::Fail(kExitUsage, arg + ": cannot be read");
    return false;
  }
  He3Status s = DecodeByte(data, data.size());
  if (s.rejected()) {
    CliContext::Fail(kExitUsage, arg + ": not a database container (" + s.source + ": " + s.message + ")");
    return false;
  }
  *text = ToText(data);
  return true;
}

int Add(CliContext& ctx, const CommandArgs& args) {
  const std::string& name = args[2];
  if (name.empty() || name.find_first_of(":\r\n") != std::string::npos) {
    return CliContext::Fail(kExitUsage, "the virus name must be a non-empty text without colons or line breaks");
  }
  std::string path = ctx.MachinePath(args[1]), text;
  if (path.empty()) return CliContext::Fail(kExitUsage, args[1] + ": not a path on this machine");
  if (PathExists(ctx.fs(), path)) {
    if (!DatabaseText(ctx, args[1], &path, &text)) return kExitUsage;
  } else {
    char date[16];
    std::time_t now = std::time(nullptr);
    std::strftime(date, sizeof(date), "%Y-%m-%d", std::gmtime(&now));
    text = std::string("ZEFO-DB ") + date + " ";  // 8 characters, the date, 1 character
  }
  std::string records;
  for (size_t i = 3; i < args.size(); ++i) {
    std::string sample;
    if (!ctx.RequireFile(args[i], &sample)) return kExitUsage;
    int32_t h = OpenFileForRead(ctx.fa(), sample);
    std::string fp = SampleFingerprint(ctx.fa(), h);
    CloseFile(ctx.fa(), h);
    if (fp.find_first_not_of('0') == std::string::npos) {
      std::cerr << "zefo-cli: warning: " << args[i]
                << ": its sample fingerprint is empty or all zeros; scans look such files up by their "
                   "power-sum fingerprint"
                << std::endl;
    }
    records += "\r\n" + fp + ":" + name;
  }
  Bytes data = ToBytes(text + records);
  EncodeByte(data, data.size());
  if (!ReplaceFileText(ctx.fa(), path, ToText(data))) return CliContext::Fail(kExitUsage, args[1] + ": cannot be written");
  return kExitOk;
}

}  // namespace

int RunDb(CliContext& ctx, const CommandArgs& args) {
  if (args.size() < 2) return Usage();
  const std::string& verb = args[0];
  if (verb == "add") return args.size() >= 4 ? Add(ctx, args) : Usage();
  if ((verb == "info" || verb == "list") && args.size() != 2) return Usage();
  if (verb == "lookup" && args.size() != 3) return Usage();
  if (verb != "info" && verb != "list" && verb != "lookup") return Usage();
  std::string path, text;
  if (!DatabaseText(ctx, args[1], &path, &text)) return kExitUsage;
  SignatureTable table = SignatureTable::FromText(text);
  if (verb == "info") {
    std::cout << "date: " << table.definition_date() << "\nrecords: " << table.count_text() << "\n";
  } else if (verb == "list") {
    std::string out;
    for (int i = 0; i < table.count(); ++i) out += table.fingerprints()[i] + ":" + table.names()[i] + "\n";
    std::cout << out;
  } else {
    const std::string* name = table.Lookup(args[2]);
    if (!name) return kExitFound;
    std::cout << *name << "\n";
  }
  return kExitOk;
}

}  // namespace zefo
