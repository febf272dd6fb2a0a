/*
 * Keeps the scan history in an SQLite database of scans and detections, where a foreign-key
 * cascade deletes a scan's detections with it. The constructor opens the file through Open, which
 * sets WAL mode, creates the schema and runs Migrate to add the skipped column. A file that is
 * corrupt or not a database is renamed aside, and a new one is made in its place. Record writes a
 * scan, its detections and the pruning of old scans in one IMMEDIATE transaction. List, Show,
 * SetAction and Clear read or change rows, and each returns empty or false once db_ is null.
 */
#include "history/scan_history.h"

#include <sqlite3.h>

#include <cstdio>

#include "core/command_line.h"
#include "platform/linux/app_folder.h"

namespace zefo {
namespace {

constexpr char kSchema[] =
    "CREATE TABLE IF NOT EXISTS scans(id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL,"
    " kind TEXT NOT NULL, targets TEXT NOT NULL, scanned INTEGER, ignored INTEGER, excluded INTEGER,"
    " detected INTEGER);"
    "CREATE TABLE IF NOT EXISTS detections(id INTEGER PRIMARY KEY,"
    " scan INTEGER NOT NULL REFERENCES scans(id) ON DELETE CASCADE, path TEXT NOT NULL, name TEXT NOT NULL,"
    " size TEXT NOT NULL, action TEXT NOT NULL DEFAULT '');"
    "CREATE INDEX IF NOT EXISTS detections_by_scan ON detections(scan);"
    "CREATE INDEX IF NOT EXISTS detections_by_path ON detections(path);";

// What List and Show read; a database that could not be given the skipped column (one this
// user may only read) reads its scans as having none.
std::string ScanColumns(bool has_skipped) {
  // Column 9 is always there for ReadScan: the real column, or a literal 0 when the table lacks
  // it.
  return std::string("id, start_ms, end_ms, kind, targets, scanned, ignored, excluded, detected, ") +
         (has_skipped ? "skipped" : "0");
}

constexpr struct {
  ScanKind kind;
  const char* name;
} kKindNames[] = {
    {ScanKind::kCommandLine, "command line"}, {ScanKind::kWindow, "window"}, {ScanKind::kSchedule, "schedule"},
    {ScanKind::kService, "service"},          {ScanKind::kOnAccess, "on-access"},
};

// A statement with its parameters bound by position; finalized when it goes.
class Statement {
 public:
  // ok_ starts as the prepare result and only ever turns false, so after a failed prepare or bind,
  // Row and Done return false without stepping.
  Statement(sqlite3* db, const char* sql) { ok_ = sqlite3_prepare_v2(db, sql, -1, &s_, nullptr) == SQLITE_OK; }
  ~Statement() { sqlite3_finalize(s_); }
  bool ok() const { return ok_; }
  Statement& Bind(int i, int64_t v) {
    ok_ = ok_ && sqlite3_bind_int64(s_, i, v) == SQLITE_OK;
    return *this;
  }
  Statement& Bind(int i, const std::string& v) {
    // SQLITE_TRANSIENT makes SQLite copy the text, so a temporary such as Join's result may go
    // before the statement runs.
    ok_ = ok_ && sqlite3_bind_text(s_, i, v.data(), static_cast<int>(v.size()), SQLITE_TRANSIENT) == SQLITE_OK;
    return *this;
  }
  bool Row() { return ok_ && sqlite3_step(s_) == SQLITE_ROW; }
  bool Done() { return ok_ && sqlite3_step(s_) == SQLITE_DONE; }
  int64_t Int(int c) { return sqlite3_column_int64(s_, c); }
  std::string Text(int c) {
    const unsigned char* t = sqlite3_column_text(s_, c);
    // A NULL column reads as empty; the length comes from sqlite3_column_bytes, so the text is not
    // cut at an embedded zero.
    return t ? std::string(reinterpret_cast<const char*>(t), static_cast<size_t>(sqlite3_column_bytes(s_, c)))
             : std::string();
  }

 private:
  sqlite3_stmt* s_ = nullptr;
  bool ok_;
};

std::string Join(const std::vector<std::string>& items) {
  std::string s;
  // Targets are stored one per line, the separator ReadScan splits them by: {"/a", "/b"} becomes
  // "/a\n/b".
  for (const std::string& i : items) s += (s.empty() ? "" : "\n") + i;
  return s;
}

void ReadScan(Statement& q, HistoryScan* s) {
  s->id = q.Int(0);
  s->start_ms = q.Int(1);
  s->end_ms = q.Int(2);
  s->kind = q.Text(3);
  s->targets = SplitPieces(q.Text(4), '\n');
  s->scanned = static_cast<uint64_t>(q.Int(5));
  s->ignored = static_cast<uint64_t>(q.Int(6));
  s->excluded = static_cast<uint64_t>(q.Int(7));
  s->detected = static_cast<uint64_t>(q.Int(8));
  s->skipped = static_cast<uint64_t>(q.Int(9));
}

}  // namespace

const char* ScanKindName(ScanKind kind) {
  for (const auto& k : kKindNames) {
    if (k.kind == kind) return k.name;
  }
  return "";
}

bool ScanKindNamed(const std::string& word, ScanKind* kind) {
  for (const auto& k : kKindNames) {
    if (word == k.name) {
      *kind = k.kind;
      return true;
    }
  }
  return false;
}

std::string UserHistoryPath() { return UserAppFolder() + "/history.sqlite"; }

ScanHistory::ScanHistory(const std::string& path, Clock* clock) : clock_(clock) {
  if (Open(path)) return;
  // sqlite3_open_v2 usually hands back a handle even when it fails, so the code and message are
  // read from it; without a handle the file counts as unopenable.
  const int code = db_ ? sqlite3_errcode(db_) : SQLITE_CANTOPEN;
  const std::string why = db_ ? sqlite3_errmsg(db_) : "cannot be opened";
  sqlite3_close(db_);
  db_ = nullptr;
  // Only a file that is not a database or is corrupt is moved aside; a locked or unreachable one
  // is left alone and only reported.
  if (code == SQLITE_NOTADB || code == SQLITE_CORRUPT) {
    // Damaged: kept aside for whoever wants to look, and a new history begun.
    const std::string aside = path + ".damaged-" + std::to_string(clock_->NowUnixMs());
    std::rename(path.c_str(), aside.c_str());
    // The old log and shared-memory files are removed so the new database does not take them as
    // its own.
    std::remove((path + "-wal").c_str());
    std::remove((path + "-shm").c_str());
    error_ = "the scan history " + path + " was damaged (" + why + "); it was moved to " + aside +
             " and a new one begun";
    // When the fresh database opens, error_ keeps the damaged message; otherwise the message below
    // replaces it, with the first failure's reason.
    if (Open(path)) return;
    sqlite3_close(db_);
    db_ = nullptr;
  }
  error_ = "the scan history " + path + " cannot be used: " + why;
}

ScanHistory::~ScanHistory() { sqlite3_close(db_); }

bool ScanHistory::Open(const std::string& path) {
  MakePrivateParentFolders(path);
  if (sqlite3_open_v2(path.c_str(), &db_, SQLITE_OPEN_READWRITE | SQLITE_OPEN_CREATE | SQLITE_OPEN_FULLMUTEX,
                      nullptr) != SQLITE_OK) {
    return false;
  }
  // Waits up to two seconds for another program's lock before a statement fails as busy.
  sqlite3_busy_timeout(db_, 2000);
  // The log is folded into the file by a later writer's checkpoint, not at every close: a
  // scan's end costs a write, not the flushes of a checkpoint.
  sqlite3_db_config(db_, SQLITE_DBCONFIG_NO_CKPT_ON_CLOSE, 1, nullptr);
  // foreign_keys is needed for the ON DELETE CASCADE that removes a pruned or cleared scan's
  // detections.
  if (!Exec("PRAGMA journal_mode=WAL") || !Exec("PRAGMA foreign_keys=ON") || !Exec("PRAGMA synchronous=NORMAL") ||
      !Exec(kSchema)) {
    return false;
  }
  has_skipped_ = Migrate();
  // A last read of the scans table, so Open succeeds only on a file that can be read.
  return Exec("SELECT count(*) FROM scans");
}

// Adds what later programs record to a database made by an earlier one: the not-fully-scanned
// count (0 for the scans already there). Once per database, under the write lock, so that two
// programs opening it together add it once. False when the column is not there (a database
// this program may not write).
bool ScanHistory::Migrate() {
  // The second check inside the transaction covers another program adding the column between the
  // first check and taking the lock.
  const auto has_column = [this] {
    Statement columns(db_, "PRAGMA table_info(scans)");
    bool found = false;
    while (columns.Row()) found = found || columns.Text(1) == "skipped";
    return found;
  };
  if (has_column()) return true;
  if (!Exec("BEGIN IMMEDIATE")) return false;
  const bool ok =
      (has_column() || Exec("ALTER TABLE scans ADD COLUMN skipped INTEGER NOT NULL DEFAULT 0")) && Exec("COMMIT");
  // On any failure, COMMIT included, has_skipped_ stays false, so reads use the literal 0 and
  // inserts leave the column out.
  if (!ok) Exec("ROLLBACK");
  return ok;
}

bool ScanHistory::Exec(const char* sql) {
  return db_ && sqlite3_exec(db_, sql, nullptr, nullptr, nullptr) == SQLITE_OK;
}

int64_t ScanHistory::Record(const HistoryScan& scan) {
  if (!db_ || !Exec("BEGIN IMMEDIATE")) return 0;
  Statement add(db_,
                has_skipped_ ? "INSERT INTO scans(start_ms, end_ms, kind, targets, scanned, ignored, excluded, detected,"
                               " skipped) VALUES(?, ?, ?, ?, ?, ?, ?, ?, ?)"
                             : "INSERT INTO scans(start_ms, end_ms, kind, targets, scanned, ignored, excluded, detected)"
                               " VALUES(?, ?, ?, ?, ?, ?, ?, ?)");
  add.Bind(1, scan.start_ms).Bind(2, scan.end_ms).Bind(3, scan.kind).Bind(4, Join(scan.targets));
  add.Bind(5, static_cast<int64_t>(scan.scanned)).Bind(6, static_cast<int64_t>(scan.ignored));
  add.Bind(7, static_cast<int64_t>(scan.excluded)).Bind(8, static_cast<int64_t>(scan.detected));
  if (has_skipped_) add.Bind(9, static_cast<int64_t>(scan.skipped));
  bool ok = add.Done();
  // Read right after the scan's insert, before any detection insert changes the last rowid; when
  // that insert failed, the loop below never runs.
  const int64_t id = sqlite3_last_insert_rowid(db_);
  for (const HistoryDetection& d : scan.detections) {
    if (!ok) break;
    Statement row(db_, "INSERT INTO detections(scan, path, name, size, action) VALUES(?, ?, ?, ?, ?)");
    ok = row.Bind(1, id).Bind(2, d.path).Bind(3, d.name).Bind(4, d.size).Bind(5, d.action).Done();
  }
  if (ok) {
    Statement prune(db_,
                    "DELETE FROM scans WHERE start_ms < ? OR id <= (SELECT id FROM scans ORDER BY id DESC"
                    " LIMIT 1 OFFSET ?)");
    ok = prune.Bind(1, clock_->NowUnixMs() - kKeepMs).Bind(2, int64_t{kKeepScans}).Done();
  }
  // A failed detection, prune or COMMIT undoes the whole scan, so none is left half written.
  if (!ok || !Exec("COMMIT")) {
    Exec("ROLLBACK");
    return 0;
  }
  return id;
}

std::vector<HistoryScan> ScanHistory::List(int limit) {
  std::vector<HistoryScan> out;
  if (!db_) return out;
  Statement q(db_, ("SELECT " + ScanColumns(has_skipped_) + " FROM scans ORDER BY id DESC LIMIT ?").c_str());
  q.Bind(1, int64_t{limit});
  while (q.Row()) {
    out.emplace_back();
    ReadScan(q, &out.back());
  }
  return out;
}

bool ScanHistory::Show(int64_t id, HistoryScan* out) {
  if (!db_) return false;
  Statement q(db_, ("SELECT " + ScanColumns(has_skipped_) + " FROM scans WHERE id = ?").c_str());
  q.Bind(1, id);
  if (!q.Row()) return false;
  ReadScan(q, out);
  // Ordered by id, so detections come back in the order Record inserted them.
  Statement d(db_, "SELECT path, name, size, action FROM detections WHERE scan = ? ORDER BY id");
  d.Bind(1, id);
  while (d.Row()) out->detections.push_back({d.Text(0), d.Text(1), d.Text(2), d.Text(3)});
  return true;
}

bool ScanHistory::SetAction(const std::string& path, const std::string& action) {
  if (!db_) return false;
  // max(id) picks the newest detection of that exact path; sqlite3_changes tells a path with no
  // detection (no row updated) apart from success.
  Statement q(db_, "UPDATE detections SET action = ? WHERE id = (SELECT max(id) FROM detections WHERE path = ?)");
  return q.Bind(1, action).Bind(2, path).Done() && sqlite3_changes(db_) > 0;
}

// Detections go with their scans by the cascade.
bool ScanHistory::Clear() { return Exec("DELETE FROM scans"); }

}  // namespace zefo
