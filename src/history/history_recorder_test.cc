/*
 * Tests HistoryRecorder against a real ScanHistory database in a fresh temporary folder. A
 * FakeClock drives it so recorded times can be compared exactly: path mapping, counts and actions,
 * the kind words, one-file detections and pruning by the clock.
 */
#include "history/history_recorder.h"

#include <gtest/gtest.h>

#include <cstdlib>

#include "platform/fake/fake_clock.h"

namespace zefo {
namespace {

class HistoryRecorderTest : public ::testing::Test {
 protected:
  HistoryRecorderTest() {
    char dir[] = "/tmp/zefo-recorder-XXXXXX";
    // mkdtemp fills in the XXXXXX of dir in place; folder_ keeps a copy because dir ends with the
    // constructor, and the destructor removes the whole folder.
    folder_ = mkdtemp(dir);
  }
  ~HistoryRecorderTest() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  // Machine paths of the test's drive C: are host paths under /c.
  static std::string Host(const std::string& machine) {
    // substr(2) drops the drive letter and colon, then backslashes become slashes: "C:\t\a.exe"
    // gives "/c/t/a.exe", and an archive member's "|> b.exe" part passes through unchanged.
    std::string h = "/c" + machine.substr(2);
    for (char& c : h) c = c == '\\' ? '/' : c;
    return h;
  }

  std::string folder_;
  FakeClock clock_{int64_t{1700000000000}};
};

TEST_F(HistoryRecorderTest, ASummaryBecomesItsEntryWithHostPathsCountsAndActions) {
  ScanHistory history(folder_ + "/h.sqlite", &clock_);
  HistoryRecorder recorder(&history, &clock_, Host);
  ScanSummary s;
  s.targets = {"C:\\t", "C:\\u"};
  s.start_ms = clock_.NowUnixMs() - 2000;
  s.scanned = 9, s.ignored = 1, s.excluded = 2, s.skipped = 3;
  s.detections.push_back({"Test.A", "C:\\t\\a.exe", "68"});
  s.detections.push_back({"Test.B", "C:\\t\\x.zip|> b.exe", "12"});
  // One action for two detections, so the second detection's action must come out empty.
  const int64_t id = recorder.Record(ScanKind::kCommandLine, s, {"quarantined"});
  ASSERT_GT(id, 0);
  HistoryScan h;
  ASSERT_TRUE(history.Show(id, &h));
  EXPECT_EQ(h.kind, "command line");
  EXPECT_EQ(h.start_ms, s.start_ms);
  EXPECT_EQ(h.end_ms, clock_.NowUnixMs());  // no end given: now
  EXPECT_EQ(h.targets, (std::vector<std::string>{"/c/t", "/c/u"}));
  EXPECT_EQ(h.scanned, 9u);
  EXPECT_EQ(h.ignored, 1u);
  EXPECT_EQ(h.excluded, 2u);
  EXPECT_EQ(h.skipped, 3u);
  EXPECT_EQ(h.detected, 2u);
  ASSERT_EQ(h.detections.size(), 2u);
  EXPECT_EQ(h.detections[0].path, "/c/t/a.exe");
  EXPECT_EQ(h.detections[0].action, "quarantined");
  EXPECT_EQ(h.detections[1].path, "/c/t/x.zip|> b.exe");
  EXPECT_EQ(h.detections[1].size, "12");
  EXPECT_EQ(h.detections[1].action, "");
  // A later action is found by the door's own path.
  EXPECT_TRUE(recorder.SetAction("C:\\t\\x.zip|> b.exe", "ignored"));
  HistoryScan again;
  ASSERT_TRUE(history.Show(id, &again));
  EXPECT_EQ(again.detections[1].action, "ignored");
}

TEST_F(HistoryRecorderTest, EveryKindHasItsWordAndADetectionIsAScanOfOneFile) {
  ScanHistory history(folder_ + "/h.sqlite", &clock_);
  HistoryRecorder recorder(&history, &clock_);
  const struct {
    ScanKind kind;
    const char* word;
  } kinds[] = {{ScanKind::kCommandLine, "command line"}, {ScanKind::kWindow, "window"},
               {ScanKind::kSchedule, "schedule"},        {ScanKind::kService, "service"},
               {ScanKind::kOnAccess, "on-access"}};
  for (const auto& k : kinds) {
    ScanKind back;
    ASSERT_TRUE(ScanKindNamed(k.word, &back));
    EXPECT_EQ(back, k.kind);
    EXPECT_STREQ(ScanKindName(k.kind), k.word);
    // Advancing the clock before each detection gives every entry its own time, which start_ms and
    // end_ms must both equal.
    clock_.Advance(1000);
    HistoryScan h;
    ASSERT_TRUE(history.Show(recorder.RecordDetection(k.kind, "/srv/x.exe", "Test.X", "denied"), &h));
    EXPECT_EQ(h.kind, k.word);
    EXPECT_EQ(h.start_ms, clock_.NowUnixMs());
    EXPECT_EQ(h.end_ms, clock_.NowUnixMs());
    EXPECT_EQ(h.targets, std::vector<std::string>{"/srv/x.exe"});
    EXPECT_EQ(h.scanned, 1u);
    ASSERT_EQ(h.detections.size(), 1u);
    EXPECT_EQ(h.detections[0].action, "denied");
  }
  ScanKind none;
  // Words are matched exactly, so a capitalised word names no kind.
  EXPECT_FALSE(ScanKindNamed("Window", &none));
  // Without a history nothing is recorded, and nothing fails.
  HistoryRecorder nowhere(nullptr, &clock_);
  EXPECT_EQ(nowhere.Record(ScanKind::kWindow, ScanSummary{}), 0);
  EXPECT_FALSE(nowhere.SetAction("/srv/x.exe", "deleted"));
}

TEST_F(HistoryRecorderTest, WhatIsKeptIsDatedByTheClock) {
  ScanHistory history(folder_ + "/h.sqlite", &clock_);
  HistoryRecorder recorder(&history, &clock_);
  ScanSummary old;
  old.start_ms = old.end_ms = clock_.NowUnixMs();
  recorder.Record(ScanKind::kWindow, old);
  // One millisecond past the keep period: with start T, now is T + kKeepMs + 1 and the cutoff T +
  // 1, so the next Record's prune drops the old scan.
  clock_.Advance(ScanHistory::kKeepMs + 1);
  recorder.RecordDetection(ScanKind::kOnAccess, "/x", "Test.X", "");
  const std::vector<HistoryScan> kept = history.List();
  ASSERT_EQ(kept.size(), 1u);
  EXPECT_EQ(kept[0].kind, "on-access");
}

}  // namespace
}  // namespace zefo
