/*
 * Carries SCANROWS, whose argument holds the client's option digits, an entry letter, optional
 * stage options and a path, and whose replies are ROW, SKIP, EXCLUDED and ERROR lines closed by
 * one SUMMARY line. ScanRowsArgument builds that argument and ParseScanRowsArgument reads it back,
 * letting the client only lower the service's limits. ScanRows builds a pipeline from the parsed
 * options and walks the path, and ParseRowLine reads one ROW or SKIP line on the client's side.
 */
#include "service/row_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <memory>

#include "scan/scan_job.h"
#include "service/tree_walk.h"
#include "unpack/limit_options.h"

namespace zefo {
namespace {

// The host path of one object of a file's outcome (an archive member's with "|> " and its name).
std::string HostPathOf(const WalkItem& file, const DetectionRecord& row) {
  // A row path that begins with the file's machine path keeps its remainder after the host path;
  // any other row falls back to the file's host path.
  return row.path.compare(0, file.machine.size(), file.machine) == 0 ? file.host + row.path.substr(file.machine.size())
                                                                      : file.host;
}

}  // namespace

std::string ScanRowsArgument(const Settings& options, char entry, const std::string& host_path,
                             const std::vector<std::string>& stage_options) {
  std::string a;
  // One digit per option box, each value taken mod 10, so a value of 12 travels as 2; the entry
  // letter follows the last digit.
  for (int box = 1; box <= kOptionCount; ++box) a += static_cast<char>('0' + (options.Get(box) % 10));
  a += entry;
  for (const std::string& option : stage_options) a += " " + option;
  return a + " " + host_path;
}

bool ParseRowLine(const std::string& line, std::string* size, std::string* name, std::string* path, bool* skipped) {
  const bool skip = line.compare(0, 5, "SKIP ") == 0;
  if (line.compare(0, 4, "ROW ") != 0 && !skip) return false;
  if (skipped) *skipped = skip;
  // A SKIP line is parsed as the ROW line it would be, with *skipped set first; the recursive call
  // passes no skipped pointer, so it is not overwritten.
  const std::string body = skip ? "ROW " + line.substr(5) : std::string();
  if (skip) return ParseRowLine(body, size, name, path);
  const size_t blank = line.find(' ', 4);
  if (blank == std::string::npos) return false;
  const size_t colon = line.find(':', blank + 1);
  // The name length is 1 to 9 digits, between the first blank after "ROW " and the colon.
  if (colon == std::string::npos || colon - blank - 1 > 9 || colon == blank + 1) return false;
  const std::string count = line.substr(blank + 1, colon - blank - 1);
  if (count.find_first_not_of("0123456789") != std::string::npos) return false;
  const size_t n = std::stoul(count);
  // For example "ROW 12 5:Bad.X/tmp/a" gives size "12", name "Bad.X" and path "/tmp/a"; a length
  // running past the line's end is refused.
  if (n == 0 || n > line.size() - colon - 1) return false;  // every detection has a name
  *size = line.substr(4, blank - 4);
  *name = line.substr(colon + 1, n);
  *path = line.substr(colon + 1 + n);
  return true;
}

bool ParseScanRowsArgument(const std::string& argument, const StageOptions& service, ScanRowsRequest* out) {
  const size_t blank = argument.find(' ');
  // The first blank must follow exactly kOptionCount digits and one entry letter, f for a file
  // scan or r for real time.
  if (blank != kOptionCount + 1 || argument.find_first_not_of("0123456789") < kOptionCount ||
      (argument[kOptionCount] != 'f' && argument[kOptionCount] != 'r')) {
    return false;
  }
  for (int box = 1; box <= kOptionCount; ++box) out->options.Store(box, argument[box - 1] - '0');
  out->entry = argument[kOptionCount] == 'r' ? Entry::kRealTime : Entry::kFile;
  StageOptions asked = service;
  size_t at = blank + 1;
  // Each stage option starts with "--" and must end in a blank, so a path must follow; an unknown
  // option refuses the whole argument.
  while (argument.compare(at, 2, "--") == 0) {
    const size_t end = argument.find(' ', at);
    if (end == std::string::npos) return false;
    const std::string option = argument.substr(at, end - at);
    std::string error;
    if (option == "--all-match") asked.all_match = true;
    else if (!IsStageOption(option) || !SetStageOption(option, &asked, &error)) return false;
    at = end + 1;
  }
  // A client may lower the service's limits, never raise them (0 is no limit).
  const auto lower = [](auto own, auto wanted) { return own == 0 ? wanted : wanted == 0 ? own : std::min(own, wanted); };
  ScanLimits& l = asked.limits;
  const ScanLimits& s = service.limits;
  l.max_recursion = lower(s.max_recursion, l.max_recursion);
  l.max_files = lower(s.max_files, l.max_files);
  l.max_file_size = lower(s.max_file_size, l.max_file_size);
  l.max_scan_size = lower(s.max_scan_size, l.max_scan_size);
  l.max_scan_time_ms = lower(s.max_scan_time_ms, l.max_scan_time_ms);
  out->stage = asked;
  // The path is everything after the options, blanks included.
  out->path = argument.substr(at);
  return true;
}

void ScanRows(const ScanScope& scope, const std::string& argument) {
  PipelineEnvironment env = scope.engine->pipeline->environment();
  ScanRowsRequest request;
  if (!ParseScanRowsArgument(argument, env.stage_options, &request)) {
    // Every failure still ends with a SUMMARY line, so a client reading until SUMMARY always
    // stops.
    scope.reply(ScanReply::RowLine("ERROR the request is not OPTIONS PATH"));
    scope.reply(ScanReply::RowLine("SUMMARY 0 0 0"));
    return;
  }
  const std::string& path = request.path;
  struct stat st;
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0) {
    // Any stat error other than EACCES is told as a missing path.
    scope.reply(ScanReply::RowLine("ERROR " + path + ": " + (errno == EACCES ? "Access denied" : "No such file or folder")));
    scope.reply(ScanReply::RowLine("SUMMARY 0 0 0"));
    return;
  }
  // The client's option boxes and stage options, with the lowered limits, replace the service's
  // for this pipeline only.
  env.options = [options = request.options] { return options; };
  env.stage_options = request.stage;
  VerdictPipeline pipeline(std::move(env));
  ScanJobSetup setup = ServiceJobSetup(scope, &pipeline, request.entry);
  setup.filter_by_extension = request.options.On(Option::kFilterByExtension);
  setup.outcome = [&](const FileOutcome& o) {
    // An excluded file gives one EXCLUDED line and no rows.
    if (o.outcome == Outcome::kExcluded) {
      scope.reply(ScanReply::RowLine("EXCLUDED " + o.file.host));
      return;
    }
    for (const ObjectOutcome& object : o.objects) {
      const DetectionRecord& row = object.row;
      const std::string host = HostPathOf(o.file, row);
      scope.reply(ScanReply::RowLine((object.skipped ? "SKIP " : "ROW ") + row.size + " " +
                                     std::to_string(row.name.size()) + ":" + row.name + host));
      // Skipped objects are sent to the client but kept out of the history's detections.
      if (scope.tally && !object.skipped) scope.tally->Detected(host, row.name);
    }
  };
  ScanJob job(std::move(setup));
  WalkItem top;
  top.host = TidyHostPath(path);
  top.machine = scope.fs->ToMachinePath(path);
  top.folder = S_ISDIR(st.st_mode);
  job.Scan(top, top.folder);
  const ScanCounts& counts = job.counts();
  TallyCounts(counts, scope.tally);
  // SUMMARY gives the scanned, ignored and excluded counts in that order.
  scope.reply(ScanReply::RowLine("SUMMARY " + std::to_string(counts.scanned) + " " + std::to_string(counts.ignored) +
                                 " " + std::to_string(counts.excluded)));
}

}  // namespace zefo
