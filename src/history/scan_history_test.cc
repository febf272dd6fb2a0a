/*
 * Tests ScanHistory on real database files under a fresh temporary folder, using the system clock.
 * It covers recording, newest-first listing, showing detections, later actions and pruning by age.
 * It also covers recovery from a damaged file, migrating a database without the skipped column,
 * and a path that cannot be used.
 */
#include "history/scan_history.h"

#include <unistd.h>

#include <chrono>
#include <cstdio>
#include <cstdlib>
#include <fstream>

#include <gtest/gtest.h>
#include <sqlite3.h>

namespace zefo {
namespace {

class ScanHistoryTest : public ::testing::Test {
 protected:
  ScanHistoryTest() {
    char dir[] = "/tmp/zefo-history-XXXXXX";
    folder_ = mkdtemp(dir);
    // The path lies under a folder that does not exist yet, so opening must make it.
    path_ = folder_ + "/deep/history.sqlite";
  }
  ~ScanHistoryTest() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  // Wall-clock milliseconds, the clock ScanHistory uses by default, so pruning sees these starts
  // as recent.
  static int64_t Now() {
    return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
        .count();
  }
  static HistoryScan Scan(int64_t start, uint64_t detected) {
    HistoryScan s;
    s.start_ms = start;
    s.end_ms = start + 5;
    s.kind = "command line";
    s.targets = {"/home/ann", "/tmp/b"};
    s.scanned = 10, s.ignored = 1, s.excluded = 2, s.detected = detected;
    // One detection per counted detection, each under its own path, so SetAction's lookup by path
    // finds exactly one.
    for (uint64_t i = 0; i < detected; ++i) s.detections.push_back({"/home/ann/x" + std::to_string(i) + ".exe", "Test.X", "68", ""});
    return s;
  }
  std::string folder_, path_;
};

TEST_F(ScanHistoryTest, RecordsListsNewestFirstAndShowsDetections) {
  ScanHistory h(path_);
  ASSERT_EQ(h.error(), "");
  const int64_t first = h.Record(Scan(Now() - 1000, 0));
  const int64_t second = h.Record(Scan(Now(), 2));
  ASSERT_GT(second, first);
  const std::vector<HistoryScan> list = h.List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].id, second);
  EXPECT_EQ(list[0].detected, 2u);
  EXPECT_EQ(list[0].excluded, 2u);
  EXPECT_TRUE(list[0].detections.empty());
  HistoryScan shown;
  ASSERT_TRUE(h.Show(second, &shown));
  ASSERT_EQ(shown.detections.size(), 2u);
  EXPECT_EQ(shown.detections[1].path, "/home/ann/x1.exe");
  // An id that was never written.
  EXPECT_FALSE(h.Show(9999, &shown));
  // A later action lands on the newest detection of the path.
  EXPECT_TRUE(h.SetAction("/home/ann/x1.exe", "quarantined"));
  // A path with no detection updates nothing, so false.
  EXPECT_FALSE(h.SetAction("/nowhere", "deleted"));
  HistoryScan again;
  ASSERT_TRUE(h.Show(second, &again));
  EXPECT_EQ(again.detections[1].action, "quarantined");
  EXPECT_TRUE(h.Clear());
  EXPECT_TRUE(h.List().empty());
}

TEST_F(ScanHistoryTest, OldScansGoAndTheFileStaysReadableByAnotherOpener) {
  {
    ScanHistory h(path_);
    // A minute older than the keep period: its own Record prunes it, so only the second scan is
    // left after reopening.
    h.Record(Scan(Now() - ScanHistory::kKeepMs - 60000, 1));  // older than kept
    h.Record(Scan(Now(), 0));
  }
  ScanHistory reopened(path_);
  EXPECT_EQ(reopened.List().size(), 1u);
}

TEST_F(ScanHistoryTest, ADamagedFileIsMovedAsideOnceAndANewOneBegun) {
  { ScanHistory make(path_); }
  {
    std::ofstream garbage(path_, std::ios::trunc | std::ios::binary);
    // The whole file is replaced by bytes that are no SQLite header, and the log is unlinked
    // below, so nothing of the old database remains.
    garbage << std::string(8192, '\x5a');
  }
  unlink((path_ + "-wal").c_str());
  ScanHistory h(path_);
  EXPECT_NE(h.error().find("was damaged"), std::string::npos) << h.error();
  EXPECT_GT(h.Record(Scan(Now(), 1)), 0);
  ScanHistory next(path_);
  // The new file is sound, so a second opener reports nothing; only the opener that found the
  // damage says so.
  EXPECT_EQ(next.error(), "") << "said once";
  EXPECT_EQ(next.List().size(), 1u);
}

TEST_F(ScanHistoryTest, ADatabaseOfAnEarlierProgramGetsTheNotFullyScannedCountAndKeepsItsScans) {
  { ScanHistory make(path_); }  // the folder
  // The first open only made the folder; its file is removed so the earlier program's tables can
  // be written from scratch.
  std::remove(path_.c_str());
  sqlite3* db = nullptr;
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // The tables as the earlier program made them, with one scan in them.
  const std::string old_tables =
      "CREATE TABLE scans(id INTEGER PRIMARY KEY, start_ms INTEGER NOT NULL, end_ms INTEGER NOT NULL,"
      " kind TEXT NOT NULL, targets TEXT NOT NULL, scanned INTEGER, ignored INTEGER, excluded INTEGER,"
      " detected INTEGER);"
      "CREATE TABLE detections(id INTEGER PRIMARY KEY,"
      " scan INTEGER NOT NULL REFERENCES scans(id) ON DELETE CASCADE, path TEXT NOT NULL,"
      " name TEXT NOT NULL, size TEXT NOT NULL, action TEXT NOT NULL DEFAULT '');"
      "INSERT INTO scans VALUES(1, " +
      std::to_string(Now()) + ", " + std::to_string(Now()) +
      ", 'window', '/old', 7, 0, 0, 1);"
      "INSERT INTO detections(scan, path, name, size) VALUES(1, '/old/x.exe', 'Test.X', '68');";
  ASSERT_EQ(sqlite3_exec(db, old_tables.c_str(), nullptr, nullptr, nullptr), SQLITE_OK);
  sqlite3_close(db);
  {
    ScanHistory h(path_);
    ASSERT_EQ(h.error(), "");
    HistoryScan old;
    ASSERT_TRUE(h.Show(1, &old));
    EXPECT_EQ(old.scanned, 7u);
    // The added column's DEFAULT 0 gives the old scan its count.
    EXPECT_EQ(old.skipped, 0u);
    ASSERT_EQ(old.detections.size(), 1u);
    HistoryScan next = Scan(Now(), 0);
    next.skipped = 4;
    ASSERT_GT(h.Record(next), 1);
  }
  ScanHistory again(path_);  // opened a second time: the column is there once
  ASSERT_EQ(again.error(), "");
  const std::vector<HistoryScan> list = again.List();
  ASSERT_EQ(list.size(), 2u);
  EXPECT_EQ(list[0].skipped, 4u);
  EXPECT_EQ(list[1].skipped, 0u);
  // An earlier program's way of writing still works on the new table.
  ASSERT_EQ(sqlite3_open(path_.c_str(), &db), SQLITE_OK);
  // An insert without the skipped column still succeeds because the column is NOT NULL DEFAULT 0.
  EXPECT_EQ(sqlite3_exec(db,
                         "INSERT INTO scans(start_ms, end_ms, kind, targets, scanned, ignored, excluded, detected)"
                         " VALUES(1, 2, 'window', '/a', 1, 0, 0, 0)",
                         nullptr, nullptr, nullptr),
            SQLITE_OK);
  sqlite3_close(db);
}

TEST_F(ScanHistoryTest, AnUnusableFileNeverStopsTheCaller) {
  // No folder can be made under /proc, so the database never opens and every call answers empty.
  ScanHistory h("/proc/zefo-no-such-place/history.sqlite");
  EXPECT_NE(h.error(), "");
  EXPECT_EQ(h.Record(Scan(Now(), 1)), 0);
  EXPECT_TRUE(h.List().empty());
}

}  // namespace
}  // namespace zefo
