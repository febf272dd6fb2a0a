// scan: walks files and folders and names what the signature database knows.
#include <chrono>
#include <cstdio>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/json.h"
#include "core/file_helpers.h"
#include "core/path_text.h"
#include "core/settings.h"
#include "platform/machine_path.h"
#include "signatures/fingerprint.h"
#include "signatures/signature_table.h"

namespace zefo {
namespace {

// The extensions the walk checks when "Filter by Extention" is on (a substring list).
constexpr char kScanExtensionList[] =
    "SYS LNK VBE HTM HTT EXE DLL VBS VMX TML .DB COM SCR BAT INF TML CMD TXT PIF MSI BMP";
// Files above this size are not examined when "Filter by Size" is on.
constexpr int32_t kSizeFilterBytes = 104857600;

struct ScanOptions {
  Settings settings;
  bool json = false;
  std::string db;
  std::vector<std::string> paths;
};

struct ScanCounts {
  uint64_t scanned = 0, ignored = 0, detected = 0;
};

class Scanner {
 public:
  Scanner(CliContext& ctx, const ScanOptions& options, const SignatureTable& table)
      : ctx_(ctx), options_(options), table_(table) {}

  void Walk(const std::string& path, bool is_folder) {
    if (!is_folder) {
      File(path);
      return;
    }
    std::vector<FindData> entries;
    if (!ctx_.fs().ListFolder(path, &entries)) return;
    for (const FindData& e : entries) {
      if (e.attributes & attr::kReparsePoint) continue;
      Walk(JoinMachinePath(path, e.name), (e.attributes & attr::kDirectory) != 0);
    }
  }

  const ScanCounts& counts() const { return counts_; }

 private:
  void File(const std::string& path) {
    ++counts_.scanned;
    if (options_.settings.On(Option::kFilterByExtension) && !ExtensionInList(path, kScanExtensionList)) {
      ++counts_.ignored;
      return;
    }
    int32_t h = OpenFileForRead(ctx_.fa(), path);
    if (h == 0) return;
    const int32_t size = FileLength(ctx_.fa(), h);
    const std::string* name = nullptr;
    if (!(options_.settings.On(Option::kFilterBySize) && size > kSizeFilterBytes)) {
      name = table_.Lookup(LookupFingerprint(ctx_.fa(), h));
    }
    CloseFile(ctx_.fa(), h);
    if (name) Report(*name, path, size);
  }

  void Report(const std::string& name, const std::string& path, int32_t size) {
    ++counts_.detected;
    if (options_.json) {
      std::cout << "{\"name\":" << JsonString(name) << ",\"path\":" << JsonString(ctx_.fs().ToHostPath(path))
                << ",\"machine_path\":" << JsonString(path) << ",\"size\":\"" << size << "\"}\n";
    } else {
      std::cout << ctx_.Shown(path) << ": " << name << " FOUND\n";
    }
  }

  CliContext& ctx_;
  const ScanOptions& options_;
  const SignatureTable& table_;
  ScanCounts counts_;
};

int Usage(const std::string& why) {
  return CliContext::Fail(kExitUsage, why + "\nusage: scan [--heuristics|--no-heuristics] [--archives|--no-archives] "
                                            "[--filter-ext] [--filter-size] [--entry=file|realtime|process] "
                                            "[--db=FILE] [--threads=N] [--json] PATH...");
}

}  // namespace

int RunScan(CliContext& ctx, const CommandArgs& args) {
  ScanOptions o;
  LoadSettings(ctx.fa(), ctx.app_folder() + "\\Setting.ini", &o.settings);
  o.db = ctx.app_folder() + "\\VirDb\\db1.dbC";
  for (const std::string& a : args) {
    if (a == "--heuristics") o.settings.Store(3, 1);
    else if (a == "--no-heuristics") o.settings.Store(3, 0);
    else if (a == "--archives") o.settings.Store(8, 1);
    else if (a == "--no-archives") o.settings.Store(8, 0);
    else if (a == "--filter-ext") o.settings.Store(1, 1);
    else if (a == "--filter-size") o.settings.Store(2, 1);
    else if (a == "--json") o.json = true;
    else if (a.rfind("--db=", 0) == 0) o.db = ctx.MachinePath(a.substr(5));
    else if (a.rfind("--entry=", 0) == 0) {
      std::string e = a.substr(8);
      if (e != "file" && e != "realtime" && e != "process") return Usage("unknown entry point \"" + e + "\"");
    } else if (a.rfind("--threads=", 0) == 0) {
      std::string n = a.substr(10);
      if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1) {
        return Usage("--threads needs a number from 1 to 999");
      }
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else {
      o.paths.push_back(a);
    }
  }
  if (o.paths.empty()) return Usage("nothing to scan");
  std::vector<std::pair<std::string, bool>> targets;
  for (const std::string& p : o.paths) {
    std::string m = ctx.MachinePath(p);
    uint32_t a = m.empty() ? attr::kInvalid : ctx.fs().GetAttributes(m);
    if (a == attr::kInvalid) return CliContext::Fail(kExitUsage, p + ": no such file or folder");
    targets.emplace_back(m, (a & attr::kDirectory) != 0);
  }
  SignatureTable table;
  if (o.db.empty() || !FileExists(ctx.fs(), o.db) || !LoadSignatureDatabase(ctx.fa(), o.db, &table)) {
    return CliContext::Fail(kExitUsage, "Database Virus Not Found ! (" + ctx.Shown(o.db) + ")");
  }
  const auto start = std::chrono::steady_clock::now();
  Scanner scanner(ctx, o, table);
  for (const auto& [path, is_folder] : targets) scanner.Walk(path, is_folder);
  const ScanCounts& c = scanner.counts();
  if (!o.json) {
    const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
    char time[32];
    std::snprintf(time, sizeof(time), "%.2f s", seconds);
    std::cout << "\nFiles scanned: " << c.scanned << "\nFiles ignored: " << c.ignored
              << "\nDetected: " << c.detected << "\nTime: " << time << "\n";
  }
  return c.detected ? kExitFound : kExitOk;
}

}  // namespace zefo
