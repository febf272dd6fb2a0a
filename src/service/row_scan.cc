#include "service/row_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <memory>

#include "core/walk_memo.h"
#include "scan/extension_filter.h"
#include "service/tree_walk.h"

namespace zefo {
namespace {

class RowSink : public ResultSink {
 public:
  RowSink(const ScanScope& scope, const WalkTarget& file) : scope_(scope), file_(file) {}
  void AddDetectionRow(const DetectionRecord& row, int) override {
    // The row's path is the file's machine path, an archive member's with "|> " and its name.
    std::string path = row.path.compare(0, file_.machine.size(), file_.machine) == 0
                           ? file_.host + row.path.substr(file_.machine.size())
                           : file_.host;
    scope_.reply(ScanReply::RowLine((IsSkipRow(row) ? "SKIP " : "ROW ") + row.size + " " +
                                    std::to_string(row.name.size()) + ":" + row.name + path));
    if (scope_.tally && !IsSkipRow(row)) scope_.tally->Detected(path, row.name);
    if (scope_.tally && IsSkipRow(row) && !skipped_) ++scope_.tally->skipped, skipped_ = true;  // once a file
  }

 private:
  const ScanScope& scope_;
  const WalkTarget& file_;
  bool skipped_ = false;
};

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
  uint64_t scanned = 0, ignored = 0, excluded = 0;
  const auto exclude = [&](const WalkTarget& t) {
    ++excluded;
    if (scope.tally) ++scope.tally->excluded;
    scope.reply(ScanReply::RowLine("EXCLUDED " + t.host));
  };
  struct stat st;
  if (path.empty() || path[0] != '/' || stat(path.c_str(), &st) != 0) {
    scope.reply(ScanReply::RowLine("ERROR " + path + ": " + (errno == EACCES ? "Access denied" : "No such file or folder")));
    scope.reply(ScanReply::RowLine("SUMMARY 0 0 0"));
    return;
  }
  PipelineEnvironment env = scope.engine->pipeline->environment();
  env.options = [options] { return options; };
  VerdictPipeline pipeline(std::move(env));
  WalkMemo memo(scope.fs);
  const auto check = [&](const WalkTarget& f) {
    ++scanned;
    if (scope.tally) ++scope.tally->scanned;
    if (options.On(Option::kFilterByExtension) && !PassesExtensionFilter(f.machine)) {
      ++ignored;
      return;
    }
    RowSink rows(scope, f);
    pipeline.Check(f.machine, entry, &rows, &memo);
  };
  const WalkTarget top{TidyHostPath(path), scope.fs->ToMachinePath(path)};
  if (scope.exclusions && scope.exclusions->Excludes(top.host)) {
    exclude(top);
  } else if (S_ISDIR(st.st_mode)) {
    TreeWalkCalls calls;
    calls.file = check;
    calls.excluded = exclude;
    calls.stop = [&] { return scope.cancelled && scope.cancelled(); };
    WalkTree(*scope.fs, scope.exclusions, top, calls);
  } else {
    check(top);
  }
  scope.reply(ScanReply::RowLine("SUMMARY " + std::to_string(scanned) + " " + std::to_string(ignored) + " " +
                                 std::to_string(excluded)));
}

}  // namespace zefo
