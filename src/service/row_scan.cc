#include "service/row_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "scan/scan_job.h"
#include "service/tree_walk.h"

namespace zefo {
namespace {

// The host path of one object of a file's outcome (an archive member's with "|> " and its name).
std::string HostPathOf(const WalkItem& file, const DetectionRecord& row) {
  return row.path.compare(0, file.machine.size(), file.machine) == 0 ? file.host + row.path.substr(file.machine.size())
                                                                      : file.host;
}

}  // namespace

std::string ScanRowsArgument(const Settings& options, char entry, const std::string& host_path) {
  std::string a;
  for (int box = 1; box <= kOptionCount; ++box) a += static_cast<char>('0' + (options.Get(box) % 10));
  return a + entry + " " + host_path;
}

bool ParseRowLine(const std::string& line, std::string* size, std::string* name, std::string* path, bool* skipped) {
  const bool skip = line.compare(0, 5, "SKIP ") == 0;
  if (line.compare(0, 4, "ROW ") != 0 && !skip) return false;
  if (skipped) *skipped = skip;
  const std::string body = skip ? "ROW " + line.substr(5) : std::string();
  if (skip) return ParseRowLine(body, size, name, path);
  const size_t blank = line.find(' ', 4);
  if (blank == std::string::npos) return false;
  const size_t colon = line.find(':', blank + 1);
  if (colon == std::string::npos || colon - blank - 1 > 9 || colon == blank + 1) return false;
  const std::string count = line.substr(blank + 1, colon - blank - 1);
  if (count.find_first_not_of("0123456789") != std::string::npos) return false;
  const size_t n = std::stoul(count);
  if (n == 0 || n > line.size() - colon - 1) return false;  // every detection has a name
  *size = line.substr(4, blank - 4);
  *name = line.substr(colon + 1, n);
  *path = line.substr(colon + 1 + n);
  return true;
}

void ScanRows(const ScanScope& scope, const std::string& argument) {
  const size_t blank = argument.find(' ');
  if (blank != kOptionCount + 1 || argument.find_first_not_of("0123456789") < kOptionCount ||
      (argument[kOptionCount] != 'f' && argument[kOptionCount] != 'r')) {
    scope.reply(ScanReply::RowLine("ERROR the request is not OPTIONS PATH"));
    scope.reply(ScanReply::RowLine("SUMMARY 0 0 0"));
    return;
  }
  Settings options;
  for (int box = 1; box <= kOptionCount; ++box) options.Store(box, argument[box - 1] - '0');
  const Entry entry = argument[kOptionCount] == 'r' ? Entry::kRealTime : Entry::kFile;
  const std::string path = argument.substr(blank + 1);
  struct stat st;
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0) {
    scope.reply(ScanReply::RowLine("ERROR " + path + ": " + (errno == EACCES ? "Access denied" : "No such file or folder")));
    scope.reply(ScanReply::RowLine("SUMMARY 0 0 0"));
    return;
  }
  PipelineEnvironment env = scope.engine->pipeline->environment();
  env.options = [options] { return options; };
  VerdictPipeline pipeline(std::move(env));
  ScanJobSetup setup;
  setup.fs = scope.fs;
  setup.filter_by_extension = options.On(Option::kFilterByExtension);
  setup.identities = pipeline.environment().cache != nullptr;
  setup.check = [&](const PoolFile& f, ResultSink* sink) {
    pipeline.Check(f.path, entry, sink, f.memo, f.identified ? &f.identity : nullptr);
  };
  if (scope.exclusions) {
    setup.leaves_out = [&](const WalkItem& item) { return scope.exclusions->Excludes(item.host); };
  }
  setup.stop = [&] { return scope.cancelled && scope.cancelled(); };
  setup.file_reached = [&] {
    if (scope.tally) ++scope.tally->scanned;
  };
  setup.outcome = [&](const FileOutcome& o) {
    if (o.outcome == Outcome::kExcluded) {
      if (scope.tally) ++scope.tally->excluded;
      scope.reply(ScanReply::RowLine("EXCLUDED " + o.file.host));
      return;
    }
    bool skipped = false;
    for (const ObjectOutcome& object : o.objects) {
      const DetectionRecord& row = object.row;
      const std::string host = HostPathOf(o.file, row);
      scope.reply(ScanReply::RowLine((object.skipped ? "SKIP " : "ROW ") + row.size + " " +
                                     std::to_string(row.name.size()) + ":" + row.name + host));
      if (scope.tally && !object.skipped) scope.tally->Detected(host, row.name);
      skipped = skipped || object.skipped;
    }
    if (scope.tally && skipped) ++scope.tally->skipped;  // once a file
  };
  ScanJob job(std::move(setup));
  WalkItem top;
  top.host = TidyHostPath(path);
  top.machine = scope.fs->ToMachinePath(path);
  top.folder = S_ISDIR(st.st_mode);
  job.Scan(top, top.folder);
  const ScanCounts& counts = job.counts();
  const uint64_t scanned = counts.scanned, ignored = counts.ignored, excluded = counts.excluded;
  scope.reply(ScanReply::RowLine("SUMMARY " + std::to_string(scanned) + " " + std::to_string(ignored) + " " + std::to_string(excluded)));
}

}  // namespace zefo
