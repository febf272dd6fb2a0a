/*
 * Implements CliContext: mapping command-line arguments to machine paths and back to host paths
 * for printing, one error reporter on stderr, loading the signature database or signature set, and
 * building the pipeline environment; also ParseDecimal and the locked DetectionPrinter. Commands
 * typically call RequireFile or MachinePath first, then do their work, and on error return Fail's
 * result, which is the exit code itself.
 */
#include "cli/cli_context.h"

#include <iostream>

#include "cli/json.h"
#include "core/file_helpers.h"
#include "platform/machine_path.h"
#include "scan/stage_table.h"
#include "signatures/compiled_table.h"

namespace zefo {

std::string CliContext::MachinePath(const std::string& arg) {
  ParsedMachinePath parsed;
  // An argument that already parses as a machine path is only normalised; anything else goes
  // through the file system's host-to-machine mapping, which may return empty.
  if (ParseMachinePath(arg, &parsed)) return FormatMachinePath(parsed);
  return fs_->ToMachinePath(arg);
}

bool ParseDecimal(const std::string& s, int64_t max, int64_t* v) {
  // Ten digits at most keeps stoll within int64 (9999999999 at most); no sign, spaces or empty
  // text. "2147483648" passes the digit test but exceeds INT32_MAX, so it returns false although
  // *v has been written.
  if (s.empty() || s.size() > 10 || s.find_first_not_of("0123456789") != std::string::npos) return false;
  *v = std::stoll(s);
  return *v <= max;
}

std::string CliContext::Shown(const std::string& machine_path) {
  return machine_paths_ ? machine_path : HostPath(machine_path);
}

std::string CliContext::HostPath(const std::string& machine_path) { return HostPathOfRow(*fs_, machine_path); }

std::string CliContext::DetectionLine(const DetectionRecord& row, bool json) {
  if (json) {
    // The JSON form gives both the host path and the raw machine path; size is written as a quoted
    // string, not a number.
    return "{\"name\":" + JsonString(row.name) + ",\"path\":" + JsonString(HostPath(row.path)) +
           ",\"machine_path\":" + JsonString(row.path) + ",\"size\":\"" + row.size + "\"}\n";
  }
  return Shown(row.path) + ": " + row.name + " FOUND\n";
}

bool CliContext::LoadDatabase(const std::string& db, SignatureTable* table) {
  // Through its compiled copy in the user's cache, beside the signature set's index.
  const std::string cache = knowledge::UserCacheFolder();
  // No compiled copy path when there is no cache folder or no database name.
  const std::string compiled = cache.empty() || db.empty() ? std::string() : CompiledTablePath(cache, HostPath(db));
  // An empty name or a missing file fails before any load is tried; every failure gives the same
  // message and exit code.
  if (db.empty() || !FileExists(*fs_, db) || !LoadSignatureDatabaseCached(fa_, db, compiled, table)) {
    Fail(kExitUsage, "Database Virus Not Found ! (" + Shown(db) + ")");
    return false;
  }
  return true;
}

PipelineEnvironment CliContext::Pipeline(const SignatureTable& table, MessageSink* messages, const Settings& options,
                                         std::shared_ptr<const YaraRuleSet> yara) {
  PipelineEnvironment env;
  env.files = &fa_;
  env.signatures = &table;
  env.messages = messages;
  env.app_folder = app_folder_;
  // The lambda holds its own copy of options, so the pipeline keeps the settings as they were when
  // the environment was built.
  env.options = [options] { return options; };
  env.stages = MakeStageTable({&table, signatures_, std::move(yara)});
  return env;
}

void DetectionPrinter::AddDetectionRow(const DetectionRecord& row, int) {
  // The lock covers both the count and the write, so lines from different threads never
  // interleave.
  std::lock_guard lock(mu_);
  ++count_;
  std::cout << ctx_.DetectionLine(row, json_) << std::flush;
}

uint64_t DetectionPrinter::count() const {
  std::lock_guard lock(mu_);
  return count_;
}

std::vector<std::string> CliContext::DefaultSignatureSources() {
  return knowledge::DefaultSources(HostPath(app_folder_ + "\\VirDb"));
}

std::unique_ptr<knowledge::SignatureSet> CliContext::OpenSignatureSet(const std::vector<std::string>& databases,
                                                                      bool pua) {
  knowledge::SetConfig config;
  for (const std::string& d : databases) {
    const std::string m = MachinePath(d);
    // A --database argument that maps to no machine path is passed on as typed; one that maps is
    // passed in its host form.
    config.sources.push_back(m.empty() ? d : HostPath(m));
  }
  // The default sources are used only when no --database was given at all.
  if (databases.empty()) config.sources = DefaultSignatureSources();
  config.options.pua = pua;
  config.cache_folder = knowledge::UserCacheFolder();
  knowledge::LoadError error;
  std::unique_ptr<knowledge::SignatureSet> set = knowledge::SignatureSet::Open(config, &error);
  if (!set) Fail(kExitUsage, error.Text());
  return set;
}

int CliContext::Fail(int code, const std::string& message) {
  std::cerr << "zefo-cli: " << message << std::endl;
  return code;
}

bool CliContext::RequireFile(const std::string& arg, std::string* machine_path) {
  *machine_path = MachinePath(arg);
  // An argument with no machine path is treated as a file that does not exist.
  uint32_t a = machine_path->empty() ? attr::kInvalid : fs_->GetAttributes(*machine_path);
  if (a == attr::kInvalid) {
    Fail(kExitUsage, arg + ": no such file");
    return false;
  }
  if (a & attr::kDirectory) {
    Fail(kExitUsage, arg + ": is a folder, a file is expected");
    return false;
  }
  // The file is opened and closed at once only to prove it can be read; a handle of 0 means
  // failure.
  int32_t h = OpenFileForRead(fa_, *machine_path);
  if (h == 0) {
    Fail(kExitUsage, arg + ": cannot be opened for reading");
    return false;
  }
  CloseFile(fa_, h);
  return true;
}


}  // namespace zefo
