// The scan history: every scan with its start, end, kind, targets and counts, and each of its
// detections with the action taken on it later, in an SQLite database. Written in one
// transaction at a scan's end (write-ahead log), so that a crash loses at most the scan under
// way; kept 90 days and at most 10,000 scans. A database that is corrupt is moved aside and
// begun again, one that is locked is passed over: either is said once (error()) and never
// stops a scan. A database written before scans recorded their not-fully-scanned count gets
// the column when opened (those scans read as 0), and stays readable by older programs.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/clock.h"

struct sqlite3;

namespace zefo {

// Which door a scan came through.
enum class ScanKind { kCommandLine, kWindow, kSchedule, kService, kOnAccess };
// The kind's word in the history: "command line", "window", "schedule", "service", "on-access".
const char* ScanKindName(ScanKind kind);
// The kind of a word; false for a word that names none.
bool ScanKindNamed(const std::string& word, ScanKind* kind);

struct HistoryDetection {
  std::string path;  // host path; an archive member's with "|> " and its name
  std::string name;
  std::string size;
  std::string action;  // empty until one is taken: "quarantined", "deleted", "ignored", "restored"
};

struct HistoryScan {
  int64_t id = 0;
  int64_t start_ms = 0, end_ms = 0;  // Unix time in milliseconds
  std::string kind;                  // a ScanKindName; older programs' words read as written
  std::vector<std::string> targets;
  uint64_t scanned = 0, ignored = 0, excluded = 0, detected = 0;
  uint64_t skipped = 0;  // files not fully scanned
  std::vector<HistoryDetection> detections;  // filled by Show
};

class ScanHistory {
 public:
  static constexpr int64_t kKeepMs = int64_t{90} * 24 * 3600 * 1000;
  static constexpr int kKeepScans = 10000;

  // Opens the database at a host path, making it (and its folder) when missing; the clock
  // dates what is kept and the name a damaged file is moved aside to.
  explicit ScanHistory(const std::string& path, Clock* clock = SystemClock());
  ~ScanHistory();
  ScanHistory(const ScanHistory&) = delete;
  ScanHistory& operator=(const ScanHistory&) = delete;

  // Why the history cannot be used, or what was done about it (a corrupt file moved aside);
  // empty when all is well.
  const std::string& error() const { return error_; }

  // Records a scan with its detections; its id, or 0 when it could not be written.
  int64_t Record(const HistoryScan& scan);
  // The newest scans first, without their detections.
  std::vector<HistoryScan> List(int limit = 100);
  // One scan with its detections; false when there is none with that id.
  bool Show(int64_t id, HistoryScan* out);
  // The action taken on the newest detection of a path; false when none is recorded.
  bool SetAction(const std::string& path, const std::string& action);
  bool Clear();

 private:
  bool Open(const std::string& path);
  bool Migrate();
  bool Exec(const char* sql);

  Clock* clock_;
  sqlite3* db_ = nullptr;
  bool has_skipped_ = false;  // the scans table has the skipped column
  std::string error_;
};

// Unix time in milliseconds by the machine's clock, as scans are recorded.
inline int64_t UnixMs() { return SystemClock()->NowUnixMs(); }

// The user's history database: history.sqlite in the user's data folder.
std::string UserHistoryPath();

}  // namespace zefo
