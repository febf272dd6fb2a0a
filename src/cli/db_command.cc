// db info|list|lookup|add: the signature database file; db status|check: the ClamAV signature set.
#include <ctime>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/command_table.h"
#include "cli/json.h"
#include "core/file_helpers.h"
#include "signatures/fingerprint.h"
#include "signatures/signature_table.h"

namespace zefo {
namespace {

// "db" is in the table, so the usage message lists all six db forms.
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

// The name may not contain a colon or a line break. Each record is written as "fingerprint:name",
// and records are separated by "\r\n" (see below), so either character would corrupt the record
// layout.
int Add(CliContext& ctx, const CommandArgs& args) {
  const std::string& name = args[2];
  if (name.empty() || name.find_first_of(":\r\n") != std::string::npos) {
    return CliContext::Fail(kExitUsage, "the virus name must be a non-empty text without colons or line breaks");
  }
  std::string path = ctx.MachinePath(args[1]), text;
  if (path.empty()) return CliContext::Fail(kExitUsage, args[1] + ": not a path on this machine");
  // If the file already exists, its decoded text is kept and the new records are appended to it.
  // Otherwise a new database starts with a header of "ZEFO-DB ", today's UTC date as YYYY-MM-DD,
  // and a space.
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
    // Every sample is checked before anything is written, so one missing sample aborts the command
    // and leaves the database file as it was.
    if (!ctx.RequireFile(args[i], &sample)) return kExitUsage;
    int32_t h = OpenFileForRead(ctx.fa(), sample);
    std::string fp = SampleFingerprint(ctx.fa(), h);
    CloseFile(ctx.fa(), h);
    // find_first_not_of('0') returns npos for an empty string and for a string of only zeros, and
    // both cases trigger the warning. The record is still added.
    if (fp.find_first_not_of('0') == std::string::npos) {
      std::cerr << "zefo-cli: warning: " << args[i]
                << ": its sample fingerprint is empty or all zeros; scans look such files up by their "
                   "power-sum fingerprint"
                << std::endl;
    }
    // Each record begins with "\r\n", so the first one starts on a new line after the header or
    // after the existing text.
    records += "\r\n" + fp + ":" + name;
  }
  Bytes data = ToBytes(text + records);
  // The whole text is encoded again and written in one replacement. The file is not appended to on
  // disk.
  EncodeByte(data, data.size());
  if (!ReplaceFileText(ctx.fa(), path, ToText(data))) return CliContext::Fail(kExitUsage, args[1] + ": cannot be written");
  return kExitOk;
}

// Sums the counts of every kind. An empty map gives 0.
uint64_t Total(const std::map<std::string, uint64_t>& m) {
  uint64_t n = 0;
  for (const auto& [k, v] : m) n += v;
  return n;
}

// std::map iterates in key order, so {"hdb":3,"ndb":5} gives "hdb 3, ndb 5", and an empty map
// gives "none".
std::string CountsText(const std::map<std::string, uint64_t>& m) {
  std::string out;
  for (const auto& [k, v] : m) out += (out.empty() ? "" : ", ") + k + " " + std::to_string(v);
  return out.empty() ? "none" : out;
}

std::string CountsJson(const std::map<std::string, uint64_t>& m) {
  std::string out = "{";
  // out.size() > 1 means something follows the "{", so a comma goes only between pairs. {"hdb":3}
  // gives {"hdb":3} and an empty map gives {}.
  for (const auto& [k, v] : m) out += (out.size() > 1 ? "," : "") + JsonString(k) + ":" + std::to_string(v);
  return out + "}";
}

// db status: every source of the set with what it held, and the index.
int SetStatus(CliContext& ctx, const CommandArgs& args) {
  bool json = false;
  std::vector<std::string> databases;
  // The number 11 is the length of "--database=", so "--database=" with nothing after it, like any
  // unknown argument, ends in the usage message.
  for (size_t i = 1; i < args.size(); ++i) {
    if (args[i] == "--json") json = true;
    else if (args[i].rfind("--database=", 0) == 0 && args[i].size() > 11) databases.push_back(args[i].substr(11));
    else return Usage();
  }
  const std::unique_ptr<knowledge::SignatureSet> set = ctx.OpenSignatureSet(databases, false);
  // A null set returns kExitUsage without any output of its own here.
  if (!set) return kExitUsage;
  const knowledge::SetReport report = set->report();
  const int64_t now = std::time(nullptr);
  auto date = [](int64_t t) {
    char b[32];
    std::time_t tt = t;
    std::strftime(b, sizeof b, "%Y-%m-%d %H:%M UTC", std::gmtime(&tt));
    return std::string(b);
  };
  uint64_t total = 0;
  for (const auto& d : report.databases) total += Total(d.counts);
  if (json) {
    std::string out = "{\"sources\":[";
    for (size_t i = 0; i < report.sources.size(); ++i) out += (i ? "," : "") + JsonString(report.sources[i]);
    out += "],\"databases\":[";
    for (size_t i = 0; i < report.databases.size(); ++i) {
      const auto& d = report.databases[i];
      out += std::string(i ? "," : "") + "{\"path\":" + JsonString(d.path) + ",\"kind\":" + JsonString(d.kind) +
             ",\"version\":" + JsonString(d.version) + ",\"build_time\":" + JsonString(d.build_time) +
             ",\"built\":" + std::to_string(d.build_seconds) + ",\"age_days\":" +
             std::to_string((now - d.build_seconds) / 86400) + ",\"signed\":" + (d.official ? "true" : "false") +
             ",\"counts\":" + CountsJson(d.counts) + ",\"not_loaded\":" + CountsJson(d.skipped) + "}";
    }
    out += "],\"warnings\":[";
    for (size_t i = 0; i < report.warnings.size(); ++i) out += (i ? "," : "") + JsonString(report.warnings[i]);
    out += "],\"signatures\":" + std::to_string(total) + ",\"index\":{\"path\":" + JsonString(set->index_path()) +
           ",\"size\":" + std::to_string(set->index_size()) + "}}\n";
    std::cout << out;
    return kExitOk;
  }
  std::string out;
  for (const std::string& s : report.sources) out += "source: " + s + "\n";
  for (const auto& d : report.databases) {
    out += d.path + "\n  kind: " + d.kind + (d.official ? " (signed)" : "") + "\n";
    if (!d.version.empty()) out += "  version: " + d.version + "\n";
    out += "  built: " + date(d.build_seconds) + " (" + std::to_string((now - d.build_seconds) / 86400) +
           " days ago)\n";
    out += "  loaded: " + CountsText(d.counts) + "\n";
    if (!d.skipped.empty()) out += "  not loaded: " + CountsText(d.skipped) + "\n";
  }
  for (const std::string& w : report.warnings) out += "warning: " + w + "\n";
  out += "signatures: " + std::to_string(total) + "\nindex: " +
         (set->index_path().empty() ? std::string("(in memory)") : set->index_path()) + " (" +
         std::to_string(set->index_size()) + " bytes)\n";
  std::cout << out;
  return kExitOk;
}

// db check PATH...: loads the files and folders as a set, keeping nothing.
int SetCheck(CliContext& ctx, const CommandArgs& args) {
  std::vector<std::string> sources;
  for (size_t i = 1; i < args.size(); ++i) {
    const std::string m = ctx.MachinePath(args[i]);
    // An argument that names a machine path is checked at its host path. Any other argument is
    // passed on unchanged.
    sources.push_back(m.empty() ? args[i] : ctx.HostPath(m));
  }
  knowledge::SetReport report;
  knowledge::LoadError error;
  if (!knowledge::CheckSources(sources, knowledge::LoadOptions{true}, &report, &error)) {
    // If the load fails, only the loader's error text is printed. No file gets an OK line, even
    // the ones that loaded before the error.
    return CliContext::Fail(kExitUsage, error.Text());
  }
  for (const std::string& w : report.warnings) std::cerr << "zefo-cli: warning: " << w << "\n";
  for (const auto& d : report.databases) {
    std::cout << d.path << ": OK (" << Total(d.counts) << " signatures";
    if (!d.skipped.empty()) std::cout << "; not loaded: " << CountsText(d.skipped);
    std::cout << ")\n";
  }
  return kExitOk;
}

}  // namespace

int RunDb(CliContext& ctx, const CommandArgs& args) {
  // Only "status" may appear without further arguments. Every other verb needs at least a file or
  // a path after it.
  if (args.empty() || (args.size() < 2 && args[0] != "status")) return Usage();
  const std::string& verb = args.empty() ? std::string() : args[0];
  if (verb == "status") return SetStatus(ctx, args);
  if (verb == "check") return args.size() >= 2 ? SetCheck(ctx, args) : Usage();
  if (verb == "add") return args.size() >= 4 ? Add(ctx, args) : Usage();
  // Exact argument counts: info and list take exactly one FILE, and lookup takes FILE and
  // FINGERPRINT. Any verb not handled so far ends in the usage message.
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
    // count() indexes fingerprints() and names() together, so entry i of one list belongs to entry
    // i of the other.
    for (int i = 0; i < table.count(); ++i) out += table.fingerprints()[i] + ":" + table.names()[i] + "\n";
    std::cout << out;
  } else {
    const std::string* name = table.Lookup(args[2]);
    // A fingerprint that is not in the database prints nothing and returns kExitFound instead of
    // kExitOk.
    if (!name) return kExitFound;
    std::cout << *name << "\n";
  }
  return kExitOk;
}

}  // namespace zefo
