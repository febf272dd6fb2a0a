// history list | show ID | clear [--json]: the user's scan history; and what scans record there.
#include <ctime>
#include <iostream>

#include "cli/command_table.h"
#include "cli/history_record.h"
#include "cli/json.h"
#include "history/scan_history.h"

namespace zefo {
namespace {

// Milliseconds are truncated to whole seconds (1500 ms becomes second 1) and shown in the local
// time zone; the 19-character result fits the 32-byte buffer.
std::string LocalTime(int64_t ms) {
  const std::time_t t = static_cast<std::time_t>(ms / 1000);
  struct tm local;
  localtime_r(&t, &local);
  char text[32];
  std::strftime(text, sizeof(text), "%Y-%m-%d %H:%M:%S", &local);
  return text;
}

// The comma is written only before the second and later items, so an empty vector gives "[]".
std::string JsonList(const std::vector<std::string>& items) {
  std::string s = "[";
  for (size_t i = 0; i < items.size(); ++i) s += (i ? "," : "") + JsonString(items[i]);
  return s + "]";
}

// Times go out as local-time strings, not numbers; size and action of a detection are JSON strings
// as stored, and detections appear only when with_detections is set.
std::string ScanJson(const HistoryScan& s, bool with_detections) {
  std::string j = "{\"id\":" + std::to_string(s.id) + ",\"start\":" + JsonString(LocalTime(s.start_ms)) +
                  ",\"end\":" + JsonString(LocalTime(s.end_ms)) + ",\"kind\":" + JsonString(s.kind) +
                  ",\"targets\":" + JsonList(s.targets) + ",\"scanned\":" + std::to_string(s.scanned) +
                  ",\"ignored\":" + std::to_string(s.ignored) + ",\"excluded\":" + std::to_string(s.excluded) +
                  ",\"detected\":" + std::to_string(s.detected) + ",\"skipped\":" + std::to_string(s.skipped);
  if (with_detections) {
    j += ",\"detections\":[";
    for (size_t i = 0; i < s.detections.size(); ++i) {
      const HistoryDetection& d = s.detections[i];
      j += std::string(i ? "," : "") + "{\"path\":" + JsonString(d.path) + ",\"name\":" + JsonString(d.name) +
           ",\"size\":" + JsonString(d.size) + ",\"action\":" + JsonString(d.action) + "}";
    }
    j += "]";
  }
  return j + "}";
}

// The separator depends on whether s is still empty, so leading empty items add nothing: {"", "a"}
// gives "a".
std::string Joined(const std::vector<std::string>& items) {
  std::string s;
  for (const std::string& i : items) s += (s.empty() ? "" : " | ") + i;
  return s;
}

}  // namespace

// The lambda holds ctx by reference, so the returned recorder must not outlive ctx.
HistoryRecorder CliRecorder(CliContext& ctx, ScanHistory* history) {
  return HistoryRecorder(history, SystemClock(), [&ctx](const std::string& path) { return ctx.HostPath(path); });
}

// An unusable history is only reported on stderr; recording is still attempted with the same
// object.
void RecordCliScan(CliContext& ctx, const CliScanSummary& scan) {
  ScanHistory history(UserHistoryPath());
  if (!history.error().empty()) std::cerr << "zefo-cli: " << history.error() << std::endl;
  ScanSummary s;
  s.targets = scan.targets;
  s.start_ms = scan.start_ms;
  // These assignments are joined by the comma operator, so they run left to right as separate
  // statements.
  s.scanned = scan.scanned, s.ignored = scan.ignored, s.excluded = scan.excluded, s.skipped = scan.skipped;
  s.detections = scan.rows;
  CliRecorder(ctx, &history).Record(scan.kind, s, scan.actions);
}

// History options may appear anywhere among the words; everything that is not an option is a word.
int RunHistory(CliContext& ctx, const CommandArgs& args) {
  const std::string usage =
      UsageOf("history") + " (--db=FILE: another history, such as the service's /var/lib/zefo/history.sqlite)";
  bool json = false;
  std::string db = UserHistoryPath();
  std::vector<std::string> words;
  // "--db=" with nothing after it is not an option and becomes a word, so "history --db= list"
  // fails with usage.
  for (const std::string& a : args) {
    if (a == "--json") json = true;
    else if (a.rfind("--db=", 0) == 0 && a.size() > 5) db = a.substr(5);
    else words.push_back(a);
  }
  if (words.empty()) return CliContext::Fail(kExitUsage, usage);
  ScanHistory history(db);
  // As when recording, an error is printed but the command still goes on with this history.
  if (!history.error().empty()) std::cerr << "zefo-cli: " << history.error() << std::endl;
  if (words[0] == "list" && words.size() == 1) {
    // The list holds at most ScanHistory::kKeepScans scans.
    const std::vector<HistoryScan> scans = history.List(ScanHistory::kKeepScans);
    for (const HistoryScan& s : scans) {
      if (json) {
        std::cout << ScanJson(s, false) << "\n";
      } else {
        std::cout << s.id << "\t" << LocalTime(s.start_ms) << "\t" << LocalTime(s.end_ms) << "\t" << s.kind << "\t"
                  << s.scanned << "\t" << s.detected << "\t" << Joined(s.targets) << "\n";
      }
    }
    // JSON output is one object per scan per line, then a summary line with the count.
    if (json) std::cout << "{\"summary\":{\"scans\":" << scans.size() << "}}\n";
    else if (scans.empty()) std::cerr << "No scan is recorded.\n";
    return kExitOk;
  }
  if (words[0] == "show" && words.size() == 2) {
    int64_t id;
    // The id must be a decimal number no greater than 9999999999; anything else is a usage error.
    if (!ParseDecimal(words[1], INT64_C(9999999999), &id)) return CliContext::Fail(kExitUsage, usage);
    HistoryScan s;
    if (!history.Show(id, &s)) return CliContext::Fail(kExitFound, "no scan " + words[1] + " in the history");
    if (json) {
      std::cout << ScanJson(s, true) << "\n";
      return kExitOk;
    }
    std::cout << "id: " << s.id << "\nstart: " << LocalTime(s.start_ms) << "\nend: " << LocalTime(s.end_ms)
              << "\nkind: " << s.kind << "\ntargets: " << Joined(s.targets) << "\nscanned: " << s.scanned
              << "\nignored: " << s.ignored << "\nexcluded: " << s.excluded << "\ndetected: " << s.detected
              << "\nnot fully scanned: " << s.skipped << "\n";
    // The action is shown in parentheses only when one was recorded.
    for (const HistoryDetection& d : s.detections) {
      std::cout << d.path << ": " << d.name << " FOUND" << (d.action.empty() ? "" : " (" + d.action + ")") << "\n";
    }
    return kExitOk;
  }
  // clear prints nothing; only the exit code tells whether it worked.
  if (words[0] == "clear" && words.size() == 1) return history.Clear() ? kExitOk : kExitFound;
  return CliContext::Fail(kExitUsage, usage);
}

}  // namespace zefo
