// scan: walks files and folders and runs every file through the verdict pipeline.
#include <chrono>
#include <functional>
#include <cstdio>
#include <iostream>
#include <memory>
#include <optional>

#include <unistd.h>

#include "cli/command_table.h"
#include "scan/check_pool.h"
#include "cli/cli_context.h"
#include "cli/database_option.h"
#include "cli/json.h"
#include "cli/history_record.h"
#include "cli/scan_progress.h"
#include "cli/service_scan.h"
#include "core/file_helpers.h"
#include "core/settings.h"
#include "detection/pipeline.h"
#include "platform/linux/linux_file_locks.h"
#include "platform/linux/linux_processes.h"
#include "platform/machine_path.h"
#include "remedy/fix_actions.h"
#include "scan/extension_filter.h"
#include "scan/list_layouts.h"
#include "scan/memory_scan.h"
#include "scan/scan_job.h"
#include "scan/scan_targets.h"
#include "core/exclusion_list.h"
#include "history/clean_file_cache.h"
#include "service/row_scan.h"
#include "unpack/limit_options.h"
#include "signatures/signature_table.h"

namespace zefo {
namespace {

struct ScanOptions {
  Settings settings;
  Entry entry = Entry::kFile;
  int threads = 1;
  bool json = false;
  bool processes = false;  // the Process Scan instead of paths
  std::optional<FixMode> fix;
  std::string db;
  bool db_given = false;
  DatabasePaths databases;  // --database=PATH...: the signature set instead of the default
  bool all_match = false;
  bool detect_pua = false;
  std::string service;  // the service's socket with --service; empty: scan here
  bool show_excluded = false;
  bool show_skipped = false;
  bool alert_exceeds_max = false;  // what could not be fully scanned is a detection
  bool cache = true;               // files found clean before and unchanged are not read
  StageOptions stage;              // the unpacker's limits and alerts
  std::vector<std::string> stage_arguments;  // those options and --all-match as given, for the service
  ScanKind history_kind = ScanKind::kCommandLine;
  Exclusions exclusions;  // the AppFolder's Exclusions.txt
  std::vector<std::string> paths;
};

// "PATH: REASON SKIPPED", or with json {"path","machine_path","status":"skipped","reason"}.
std::string SkippedLine(CliContext& ctx, const DetectionRecord& row, bool json) {
  if (json) {
    return "{\"path\":" + JsonString(ctx.HostPath(row.path)) + ",\"machine_path\":" + JsonString(row.path) +
           ",\"status\":\"skipped\",\"reason\":" + JsonString(row.name) + "}\n";
  }
  return ctx.Shown(row.path) + ": " + row.name + " SKIPPED\n";
}

// "PATH: Excluded", or with json {"path","machine_path","status":"excluded"}; with its line feed.
std::string ExcludedLine(CliContext& ctx, const std::string& machine_path, bool json) {
  if (json) {
    return "{\"path\":" + JsonString(ctx.HostPath(machine_path)) + ",\"machine_path\":" + JsonString(machine_path) +
           ",\"status\":\"excluded\"}\n";
  }
  return ctx.Shown(machine_path) + ": Excluded\n";
}

// What a scan's outcomes print: detections as they are; a file not fully scanned counted
// once, shown with --show-skipped or made a detection of its own with --alert-exceeds-max;
// one that cannot be read said on stderr at once, as an error of the scan. Detections are
// kept for the fix and the history.
class RowOutput {
 public:
  // error_line: how an error line is written (with its line feed); none: on stderr.
  RowOutput(CliContext& ctx, const ScanOptions& o, std::function<void(const std::string&)> error_line = nullptr)
      : ctx_(ctx), o_(o), error_line_(std::move(error_line)) {}

  std::string Take(const FileOutcome& outcome) {
    std::string out;
    for (const ObjectOutcome& object : outcome.objects) out += Take(object);
    return out;
  }

  // A row the service sent: a detection, or an object not fully scanned named by its reason.
  std::string Take(const DetectionRecord& given) {
    ObjectOutcome object;
    object.row = given;
    object.skipped = IsSkipRow(given);
    if (object.skipped && !SkipReasonFromName(given.name, &object.reason)) object.reason = SkipReason::kUnsupported;
    return Take(object);
  }

  std::string Take(const ObjectOutcome& object) {
    DetectionRecord row = object.row;
    if (object.skipped) {
      // An archive's members come one after another.
      const std::string file = row.path.substr(0, row.path.find("|> "));
      if (file != last_skipped_) ++skipped_, last_skipped_ = file;
      if (object.reason == SkipReason::kUnreadable) {
        errors_ = true;
        const std::string line = ctx_.Shown(row.path) + ": Access denied\n";
        if (error_line_) error_line_(line);
        else std::cerr << line << std::flush;
      }
      if (!o_.alert_exceeds_max) return o_.show_skipped ? SkippedLine(ctx_, row, o_.json) : std::string();
      row.name = LimitsExceededName(object.reason);
      row.status = kStatusValidNotDeleted;
    }
    ++detected_;
    found_.push_back(row);
    return ctx_.DetectionLine(row, o_.json);
  }

  uint64_t detected() const { return detected_; }
  uint64_t skipped() const { return skipped_; }
  bool errors() const { return errors_; }
  const std::vector<DetectionRecord>& found() const { return found_; }

 private:
  CliContext& ctx_;
  const ScanOptions& o_;
  uint64_t detected_ = 0, skipped_ = 0;
  bool errors_ = false;
  const std::function<void(const std::string&)> error_line_;
  std::string last_skipped_;
  std::vector<DetectionRecord> found_;
};

// The command line's view of the scan job: rows printed in walk order whatever the thread
// count, what the exclusions leave out printed with --show-excluded.
class Scanner {
 public:
  Scanner(CliContext& ctx, const ScanOptions& options, VerdictPipeline& pipeline, ScanProgressLine& progress)
      : ctx_(ctx),
        options_(options),
        progress_(progress),
        output_(ctx, options, [&progress](const std::string& line) { progress.Print(line, true); }),
        job_(Setup(pipeline)) {}

  void Walk(const std::string& path, bool is_folder) {
    WalkItem top;
    top.machine = path;
    // The exclusions compare host paths; without any the walk needs none.
    if (!options_.exclusions.empty()) top.host = ctx_.HostPath(path);
    top.folder = is_folder;
    job_.Scan(top, is_folder);
  }

  uint64_t scanned() const { return job_.counts().scanned; }
  uint64_t ignored() const { return job_.counts().ignored; }
  uint64_t detected() const { return output_.detected(); }
  uint64_t excluded() const { return job_.counts().excluded; }
  uint64_t skipped() const { return output_.skipped(); }
  bool errors() const { return output_.errors(); }
  const std::vector<DetectionRecord>& found() const { return output_.found(); }

 private:
  ScanJobSetup Setup(VerdictPipeline& pipeline) {
    ScanJobSetup s;
    s.fs = &ctx_.fs();
    s.threads = options_.threads;
    s.filter_by_extension = options_.settings.On(Option::kFilterByExtension);
    // An empty cache looks nothing up: the files' states are taken as they are opened.
    s.identities = pipeline.environment().cache != nullptr && !pipeline.environment().cache->Empty();
    s.check = [&pipeline, entry = options_.entry](const PoolFile& f, ResultSink* sink) {
      pipeline.Check(f.path, entry, sink, f.memo, f.identified ? &f.identity : nullptr);
    };
    if (!options_.exclusions.empty()) {
      s.leaves_out = [this](const WalkItem& item) { return options_.exclusions.Excludes(item.host); };
    }
    s.file_reached = [this] { progress_.FileReached(); };
    s.outcome = [this](const FileOutcome& o) {
      if (o.outcome == Outcome::kExcluded) {
        if (options_.show_excluded) progress_.Print(ExcludedLine(ctx_, o.file.machine, options_.json));
      } else if (!o.objects.empty()) {
        progress_.Print(output_.Take(o));
      }
    };
    return s;
  }

  CliContext& ctx_;
  const ScanOptions& options_;
  ScanProgressLine& progress_;
  RowOutput output_;
  ScanJob job_;  // last: it ends first, passing on its last outcomes
};

// The command line's view of the Process Scan's job: each file the pass hands in is checked
// by the job and its rows printed; it is never stopped.
class ProcessScanView : public ScanProgress {
 public:
  ProcessScanView(FileSystem* fs, VerdictPipeline& pipeline, ResultSink* rows) : job_(Setup(fs, pipeline, rows)) {}
  void SetTotal(int64_t) override {}
  void SetCurrentFolder(const std::string&) override {}
  void FileReached() override { job_.Reached(); }
  void Check(const std::string& path) override {
    WalkItem file;
    file.machine = path;
    job_.Check(file);
  }
  bool Running() override { return true; }
  uint64_t reached() const { return job_.counts().scanned; }

 private:
  static ScanJobSetup Setup(FileSystem* fs, VerdictPipeline& pipeline, ResultSink* rows) {
    ScanJobSetup s;
    s.fs = fs;
    s.check = [&pipeline](const PoolFile& f, ResultSink* sink) { pipeline.Check(f.path, Entry::kProcess, sink); };
    s.outcome = [rows](const FileOutcome& o) {
      for (const ObjectOutcome& object : o.objects) rows->AddDetectionRow(object.row, kScrollAfterRows);
    };
    return s;
  }

  ScanJob job_;
};

// The Process Scan: every process's program file and the images mapped into it.
int RunProcessScan(CliContext& ctx, const ScanOptions& o) {
  SignatureTable table;
  if (!ctx.LoadDatabase(o.db, &table)) return kExitUsage;
  const std::unique_ptr<knowledge::SignatureSet> signatures = ctx.OpenSignatureSet(o.databases.paths, o.detect_pua);
  if (!signatures) return kExitUsage;
  ctx.set_signatures(signatures.get());
  std::shared_ptr<const YaraRuleSet> yara;
  if (!LoadYaraRules(ctx, o.databases, &yara)) return kExitUsage;
  StderrMessageSink messages;
  DetectionPrinter rows(ctx, o.json);
  PipelineEnvironment env = ctx.Pipeline(table, &messages, o.settings, yara);
  env.stage_options.limits = o.stage.limits;
  env.stage_options.alert_encrypted = o.stage.alert_encrypted;
  env.stage_options.all_match = o.all_match;
  env.main_list = &rows;
  VerdictPipeline pipeline(env);
  LinuxProcesses processes(&ctx.fs());
  MemoryScan scan({&processes, &ctx.fs()});
  ProcessScanView view(&ctx.fs(), pipeline, &rows);
  const auto start = std::chrono::steady_clock::now();
  scan.ScanProcesses(true, view);
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char time[32];
  if (o.json) {
    std::snprintf(time, sizeof(time), "%.3f", seconds);
    std::cout << "{\"summary\":{\"scanned\":" << view.reached() << ",\"detected\":" << rows.count()
              << ",\"seconds\":" << time << "}}\n";
  } else {
    std::snprintf(time, sizeof(time), "%.2f s", seconds);
    std::cout << "\nFiles scanned: " << view.reached() << "\nDetected: " << rows.count() << "\nTime: " << time << "\n";
  }
  return rows.count() ? kExitFound : kExitOk;
}

// Something found is 1; else a target missing or a file or folder that could not be read
// is 2; else 0.
int ExitStatus(uint64_t detected, bool errors) { return detected ? kExitFound : errors ? kExitUsage : kExitOk; }

int Usage(const std::string& why) { return CliContext::Fail(kExitUsage, why + "\n" + UsageOf("scan")); }

// Deletes or quarantines every detected file (programs running it are ended first) and
// prints each row's outcome.
std::vector<std::string> ApplyFix(CliContext& ctx, const ScanOptions& o, const std::vector<DetectionRecord>& found) {
  ResultList list;
  list.ApplyLayout(LayoutOf(ListId::kMal));
  for (const DetectionRecord& row : found) list.AddDetectionRow(row, kScrollAfterRows);
  QuarantineStore store(&ctx.fa(), ctx.app_folder());
  LinuxProcesses processes(&ctx.fs());
  FixEnvironment env;
  env.fs = &ctx.fs();
  env.quarantine = &store;
  env.processes = &processes;
  std::string out;
  std::vector<std::string> actions;
  for (const FixedRow& row : FixResultList(FixScope::kAllRows, list, *o.fix, env)) {
    const std::string& path = row.path;
    const std::string status = FixStatusText(row.outcome);
    actions.push_back(HistoryActionOf(row.outcome));
    if (o.json) {
      out += "{\"path\":" + JsonString(ctx.HostPath(path)) + ",\"machine_path\":" + JsonString(path) +
             ",\"status\":" + JsonString(status) + "}\n";
    } else {
      out += ctx.Shown(path) + ": " + status + "\n";
    }
  }
  std::cout << out << std::flush;
  return actions;
}

// unchanged: files known clean from an earlier scan and not read again (said when there are any).
// With json the same as the last JSON line: {"summary":{...}}, every count a number.
void PrintSummary(uint64_t scanned, uint64_t ignored, uint64_t excluded, uint64_t skipped, uint64_t detected,
                  std::chrono::steady_clock::time_point start, uint64_t unchanged = 0, bool json = false) {
  const double seconds = std::chrono::duration<double>(std::chrono::steady_clock::now() - start).count();
  char time[32];
  std::snprintf(time, sizeof(time), "%.2f s", seconds);
  if (json) {
    std::snprintf(time, sizeof(time), "%.3f", seconds);
    std::cout << "{\"summary\":{\"scanned\":" << scanned << ",\"ignored\":" << ignored << ",\"excluded\":" << excluded
              << ",\"not_fully_scanned\":" << skipped << ",\"detected\":" << detected << ",\"unchanged\":" << unchanged
              << ",\"seconds\":" << time << "}}\n";
    return;
  }
  std::cout << "\nFiles scanned: " << scanned << "\nFiles ignored: " << ignored << "\nFiles excluded: " << excluded
            << "\nNot fully scanned: " << skipped << "\nDetected: " << detected << "\n";
  if (unchanged > 0) std::cout << "Unchanged, not read again: " << unchanged << "\n";
  std::cout << "Time: " << time << "\n";
}

// The walk and the checks done by a running zefod; rows printed as they come, in walk order.
int RunServiceScan(CliContext& ctx, const ScanOptions& o, const std::vector<std::pair<std::string, bool>>& targets,
                   bool missing) {
  const auto start = std::chrono::steady_clock::now();
  CliScanSummary record;
  record.kind = o.history_kind;
  record.start_ms = UnixMs();
  RowOutput output(ctx, o);
  ServiceCounts counts;
  for (const auto& [machine, is_folder] : targets) {
    const std::string host = ctx.HostPath(machine);
    record.targets.push_back(machine);
    std::string error;
    const bool ok = ScanThroughService(
        o.service, ScanRowsArgument(o.settings, o.entry == Entry::kRealTime ? 'r' : 'f', host, o.stage_arguments),
        [&](const ServiceRow& r) {
          DetectionRecord row;
          const size_t member = r.host_path.find("|> ");
          row.path = ctx.MachinePath(r.host_path.substr(0, member)) +
                     (member == std::string::npos ? std::string() : r.host_path.substr(member));
          row.name = r.name;
          row.size = r.size;
          if (r.skipped) row.status = kStatusSkipped;
          std::cout << output.Take(row) << std::flush;
        },
        [&](const std::string& excluded) {
          if (o.show_excluded) std::cout << ExcludedLine(ctx, ctx.MachinePath(excluded), o.json) << std::flush;
        },
        &counts, &error);
    if (!ok) return CliContext::Fail(kExitUsage, error);
  }
  if (o.fix) record.actions = ApplyFix(ctx, o, output.found());
  PrintSummary(counts.scanned, counts.ignored, counts.excluded, output.skipped(), output.detected(), start, 0, o.json);
  record.scanned = counts.scanned, record.ignored = counts.ignored, record.excluded = counts.excluded;
  record.skipped = output.skipped();
  record.rows = output.found();
  RecordCliScan(ctx, record);
  return ExitStatus(output.detected(), missing || output.errors());
}

}  // namespace

int RunScan(CliContext& ctx, const CommandArgs& args) {
  ScanOptions o;
  LoadSettings(ctx.fa(), ctx.app_folder() + "\\Setting.ini", &o.settings);
  o.db = ctx.app_folder() + "\\VirDb\\db1.dbC";
  for (const std::string& a : args) {
    std::string bad;
    if (TakeDatabaseOption(ctx, a, &o.databases, &bad)) {
      if (!bad.empty()) return Usage(bad);
      continue;
    }
    if (a == "--heuristics") o.settings.Store(3, 1);
    else if (a == "--no-heuristics") o.settings.Store(3, 0);
    else if (a == "--archives") o.settings.Store(8, 1);
    else if (a == "--no-archives") o.settings.Store(8, 0);
    else if (a == "--filter-ext") o.settings.Store(1, 1);
    else if (a == "--filter-size") o.settings.Store(2, 1);
    else if (a == "--json") o.json = true;
    else if (a == "--processes") o.processes = true;
    else if (a == "--fix=quarantine") o.fix = FixMode::kQuarantine;
    else if (a == "--fix=delete") o.fix = FixMode::kDelete;
    else if (a.rfind("--db=", 0) == 0) o.db = ctx.MachinePath(a.substr(5)), o.db_given = true;
    else if (a == "--all-match") o.all_match = true, o.stage_arguments.push_back(a);
    else if (a == "--detect-pua") o.detect_pua = true;
    else if (a == "--service") o.service = kDefaultServiceSocket;
    else if (a == "--show-excluded") o.show_excluded = true;
    else if (a == "--show-skipped") o.show_skipped = true;
    else if (a == "--alert-exceeds-max") o.alert_exceeds_max = true;
    else if (a == "--no-cache") o.cache = false;
    else if (IsStageOption(a)) {
      std::string error;
      if (!SetStageOption(a, &o.stage, &error)) return Usage(error);
      o.stage_arguments.push_back(a);
    }
    else if (a == "--quick" || a == "--full") o.paths.push_back(a);  // the targets of those scans
    else if (a.rfind("--history-kind=", 0) == 0) {
      if (!ScanKindNamed(a.substr(15), &o.history_kind)) return Usage("unknown history kind \"" + a.substr(15) + "\"");
    }
    else if (a.rfind("--service=", 0) == 0 && a.size() > 10) o.service = a.substr(10);
    else if (a.rfind("--entry=", 0) == 0) {
      const std::string e = a.substr(8);
      if (e == "file") o.entry = Entry::kFile;
      else if (e == "realtime") o.entry = Entry::kRealTime;
      else if (e == "process") o.entry = Entry::kProcess;
      else return Usage("unknown entry point \"" + e + "\"");
    } else if (a.rfind("--threads=", 0) == 0) {
      const std::string n = a.substr(10);
      if (n.empty() || n.size() > 3 || n.find_first_not_of("0123456789") != std::string::npos || std::stoi(n) < 1) {
        return Usage("--threads needs a number from 1 to 999");
      }
      o.threads = std::stoi(n);
    } else if (a.rfind("--", 0) == 0) {
      return Usage("unknown option " + a);
    } else {
      o.paths.push_back(a);
    }
  }
  if (o.processes) {
    if (!o.paths.empty()) return Usage("--processes takes no paths");
    return RunProcessScan(ctx, o);
  }
  if (o.paths.empty()) return Usage("nothing to scan");
  AddExclusionItems(ctx.fs(), ReadExclusionItems(ctx.fa(), ctx.app_folder()), &o.exclusions);
  std::vector<std::pair<std::string, bool>> targets;
  std::vector<std::string> named;
  for (const std::string& p : o.paths) {
    if (p == "--quick") {
      for (const std::string& folder : BuildQuickTargets(ctx.fs())) {
        if (!folder.empty() && ctx.fs().GetAttributes(folder) != attr::kInvalid) named.push_back(folder);
      }
    } else if (p == "--full") {
      for (const std::string& root : BuildDriveList(ctx.fs())) named.push_back(root);
    } else {
      named.push_back(p);
    }
  }
  // A target that is not there is said, and the others are scanned all the same.
  bool missing = false;
  for (const std::string& p : named) {
    const std::string m = ctx.MachinePath(p);
    const uint32_t a = m.empty() ? attr::kInvalid : ctx.fs().GetAttributes(m);
    if (a == attr::kInvalid) {
      CliContext::Fail(kExitUsage, p + ": no such file or folder");
      missing = true;
      continue;
    }
    targets.emplace_back(m, (a & attr::kDirectory) != 0);
  }
  if (targets.empty()) return kExitUsage;
  if (!o.service.empty()) {
    if (o.db_given || o.databases.given()) {
      return Usage("--service scans with the service's database; --db and --database cannot be given");
    }
    if (o.entry == Entry::kProcess) return Usage("--service scans with the file and real-time entries");
    return RunServiceScan(ctx, o, targets, missing);
  }
  SignatureTable table;
  if (!ctx.LoadDatabase(o.db, &table)) return kExitUsage;
  const std::unique_ptr<knowledge::SignatureSet> signatures = ctx.OpenSignatureSet(o.databases.paths, o.detect_pua);
  if (!signatures) return kExitUsage;
  ctx.set_signatures(signatures.get());
  std::shared_ptr<const YaraRuleSet> yara;
  if (!LoadYaraRules(ctx, o.databases, &yara)) return kExitUsage;
  StderrMessageSink messages;
  PipelineEnvironment env = ctx.Pipeline(table, &messages, o.settings, yara);
  env.stage_options.limits = o.stage.limits;
  env.stage_options.alert_encrypted = o.stage.alert_encrypted;
  env.stage_options.all_match = o.all_match;
  env.report_skips = true;
  LinuxFileLocks cache_locks(&ctx.fs());
  std::unique_ptr<CleanFileCache> cache;
  if (o.cache) cache = OpenCleanFileCache(&ctx.fs(), &cache_locks, UserCleanFileCachePath(), DayNumber());
  env.cache = cache.get();
  VerdictPipeline pipeline(std::move(env));

  const auto start = std::chrono::steady_clock::now();
  CliScanSummary record;
  record.kind = o.history_kind;
  record.start_ms = UnixMs();
  ScanProgressLine progress(&ctx.fs(), targets, !o.json && isatty(STDERR_FILENO));
  Scanner scanner(ctx, o, pipeline, progress);
  for (const auto& [path, is_folder] : targets) {
    record.targets.push_back(path);
    scanner.Walk(path, is_folder);
  }
  progress.Stop();
  if (cache) cache->Save();
  if (o.fix) record.actions = ApplyFix(ctx, o, scanner.found());
  PrintSummary(scanner.scanned(), scanner.ignored(), scanner.excluded(), scanner.skipped(), scanner.detected(), start,
               cache ? cache->hits() : 0, o.json);
  record.scanned = scanner.scanned(), record.ignored = scanner.ignored(), record.excluded = scanner.excluded();
  record.skipped = scanner.skipped();
  record.rows = scanner.found();
  RecordCliScan(ctx, record);
  return ExitStatus(scanner.detected(), missing || scanner.errors());
}

}  // namespace zefo
