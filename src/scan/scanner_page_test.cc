#include "scan/scanner_page.h"

#include <gtest/gtest.h>

#include <mutex>

#include <set>

#include <future>
#include <thread>

#include "core/path_text.h"
#include "detection/pipeline.h"
#include "platform/fake/fake_file_system.h"
#include "scan/list_layouts.h"

namespace zefo {
namespace {

class RecordingSound : public Sound {
 public:
  // Records the sound path instead of playing it, so tests can check that a report played exactly
  // one Scan_Complete.wav.
  void PlayWaveAsync(const std::string& host_path) override { played.push_back(host_path); }
  std::vector<std::string> played;
};

class ScriptedMessages : public MessageSink {
 public:
  // Every message is recorded as "title: text" and answered with Ok, so a prompt never blocks a
  // test.
  MessageAnswer Show(const std::string& text, const std::string& title, MessageIcon, MessageButtons) override {
    shown.push_back(title + ": " + text);
    return MessageAnswer::kOk;
  }
  std::vector<std::string> shown;
};

// A scanner page over a fake machine. Files whose name begins with "bad" are detected;
// on_yield(n) runs at the n-th yield of the walks (1-based).
class ScannerTest : public ::testing::Test {
 protected:
  ScannerTest() {
    ScannerEnvironment env;
    env.fs = &fs_;
    env.detections = &lists_.mal;
    env.dlock = &lists_.dlock;
    // The mutex is needed because with threads > 1 the page runs this check on several threads at
    // once.
    env.check_file = [this](const std::string& path, WalkMemo*, ResultSink* sink) {
      std::lock_guard lock(checked_mu_);
      checked_.push_back(path);
      // rfind("bad", 0) == 0 is a prefix test on the file name, so "C:\\t\\sub\\bad.exe" is
      // detected and "n0.exe" is not.
      if (NamePart(path).rfind("bad", 0) == 0) sink->AddDetectionRow({"Test.Virus", path, "1"}, kScrollAfterRows);
    };
    env.options = [this] { return settings_; };
    env.protection_active = &protection_;
    env.pick_folder = [this] { return picked_; };
    env.messages = &messages_;
    env.sound = &sound_;
    env.app_folder = "C:\\app";
    // yields_ is incremented before on_yield runs, so the first yield of a scan passes n == 1.
    env.yield = [this] {
      ++yields_;
      if (on_yield) on_yield(yields_);
    };
    env.end_program = [this] { ended_ = true; };
    // Returns null for an empty set so the page applies no exclusions; otherwise only exact
    // machine paths match, so a file inside an excluded folder is left out only because the walk
    // never enters that folder.
    env.exclusions = [this]() -> std::function<bool(const std::string&)> {
      if (excluded_.empty()) return nullptr;
      return [this](const std::string& path) { return excluded_.count(path) > 0; };
    };
    // The page takes the environment by value, so changes to env_ made after this line reach a
    // page only when it is rebuilt, as UseThreads and several tests do.
    env_ = env;
    page_ = std::make_unique<ScannerPage>(env);
    LayoutLists(lists_);
  }
  // The page again, its checks on this many threads.
  void UseThreads(int threads) {
    // The old page is destroyed and a new one is built; the lists, settings and recordings in the
    // fixture carry over.
    env_.threads = threads;
    page_ = std::make_unique<ScannerPage>(env_);
  }
  std::vector<std::string> DetectedPaths() {
    std::vector<std::string> r;
    for (const ListRow& row : lists_.mal.Rows()) r.push_back(row.Column(2));
    return r;
  }

  // Files a..b below folder, "n<i>.exe".
  void PutFiles(const std::string& folder, int n) {
    // Each file holds "x"; with n = 3 the files are n0.exe, n1.exe and n2.exe directly in folder.
    for (int i = 0; i < n; ++i) fs_.PutFile(folder + "\\n" + std::to_string(i) + ".exe", "x");
  }
  // tmBuff is on while the page counts and tmSpeed while it walks, so these two tell the scan's
  // phase from any yield.
  bool Counting() { return page_->view().tmBuff; }
  bool Scanning() { return page_->view().tmSpeed; }

  FakeFileSystem fs_;
  ResultLists lists_;
  Settings settings_;
  std::atomic<bool> protection_{true};
  std::string picked_;
  ScriptedMessages messages_;
  RecordingSound sound_;
  int yields_ = 0;
  bool ended_ = false;
  std::function<void(int)> on_yield;
  std::mutex checked_mu_;
  std::vector<std::string> checked_;
  ScannerEnvironment env_;
  std::set<std::string> excluded_;  // machine paths the user's exclusions name
  std::unique_ptr<ScannerPage> page_;
};

TEST_F(ScannerTest, ChecksOnSeveralThreadsGiveTheRowsInWalkOrder) {
  // Six folders of 90 clean files plus one bad file each: 6 × 91 = 546 files and 6 detections.
  for (int d = 0; d < 6; ++d) {
    const std::string folder = "C:\\t\\d" + std::to_string(d);
    PutFiles(folder, 90);
    fs_.PutFile(folder + "\\bad" + std::to_string(d) + ".exe", "x");
  }
  picked_ = "C:\\t";
  page_->ClickScan(2);
  // The single-threaded run sets the reference order; the 2- and 4-thread runs must list the same
  // rows in the same order.
  const std::vector<std::string> one_thread = DetectedPaths();
  ASSERT_EQ(one_thread.size(), 6u);
  for (int threads : {2, 4}) {
    UseThreads(threads);
    checked_.clear();
    page_->ClickScan(2);
    EXPECT_EQ(DetectedPaths(), one_thread) << threads << " threads";
    EXPECT_EQ(checked_.size(), 546u);
    EXPECT_EQ(page_->job().scanned, 546);
    EXPECT_EQ(page_->view().label3.text, "THREAT DETECTED!!!");
    EXPECT_FALSE(page_->running());
  }
  // Stop in the middle: the files still waiting are not checked, and the report comes.
  UseThreads(2);
  checked_.clear();
  int walked = 0;
  // Only yields during the walk are counted, so the stop falls on the 100th walk entry, after the
  // count has finished.
  on_yield = [&](int) {
    if (Scanning() && ++walked == 100) page_->PressStop();
  };
  page_->ClickScan(2);
  EXPECT_FALSE(page_->running());
  EXPECT_LT(checked_.size(), 546u);
}

TEST_F(ScannerTest, CustomScanCountsThenScansAndReports) {
  PutFiles("C:\\t", 3);
  fs_.PutFile("C:\\t\\sub\\bad.exe", "x");
  picked_ = "C:\\t";
  std::vector<ScannerView> counting, scanning;
  // No timer runs in a test, so TickBuff is called on every yield to refresh the counting display
  // before the next snapshot.
  on_yield = [&](int) {
    if (Counting()) counting.push_back(page_->view());
    if (Scanning()) scanning.push_back(page_->view());
    page_->TickBuff();
  };
  page_->ClickScan(2);
  // The three n*.exe files plus sub\bad.exe give 4 checks, which is also the count that sets the
  // bar's maximum below.
  EXPECT_EQ(checked_.size(), 4u);
  // Counting: scan buttons and Pause off, Stop and Skip on.
  ASSERT_FALSE(counting.empty());
  const ScannerView& c = counting.back();
  EXPECT_FALSE(c.scan[0].enabled || c.scan[3].enabled || c.cmdPause.enabled);
  EXPECT_TRUE(c.cmdStop.enabled && c.cmdSkip.enabled);
  EXPECT_EQ(c.label20.text, "Scanning Path...");
  EXPECT_EQ(c.label3, (Label{"Please Wait....", kDarkRed}));
  EXPECT_EQ(counting.back().lblFile.text.substr(0, 38), "Getting information from your Computer");
  // Scanning: Skip off, Stop and Pause on; the bar's maximum is the count.
  ASSERT_FALSE(scanning.empty());
  EXPECT_FALSE(scanning.back().cmdSkip.enabled);
  EXPECT_TRUE(scanning.back().cmdStop.enabled && scanning.back().cmdPause.enabled);
  EXPECT_EQ(scanning.back().pScan.maximum, 4);
  // Report and idle.
  const ScannerView v = page_->view();
  EXPECT_FALSE(page_->running());
  EXPECT_EQ(v.label4.text, "Scan Complete,");
  EXPECT_EQ(v.label3, (Label{"THREAT DETECTED!!!", kDarkRed}));
  EXPECT_EQ(v.label20.text, "Waiting for Instructions ....");
  EXPECT_EQ(v.lScanned.text, "4 File[s]");
  EXPECT_EQ(v.lRem.text, "0 File[s]");
  EXPECT_EQ(v.pScan.text, "100%");
  // One detection, bad.exe, shows as "1 File[s]" in red.
  EXPECT_EQ(v.lInFile, (Label{"1 File[s]", kRed}));
  EXPECT_TRUE(v.scan[2].enabled);
  EXPECT_FALSE(v.cmdStop.enabled || v.cmdPause.enabled || v.cmdSkip.enabled) << "nothing left to stop after the report";
  EXPECT_EQ(v.cmdPause.caption, "Pause");
  EXPECT_FALSE(v.tmBuff || v.tmSpeed);
  EXPECT_EQ(page_->job().custom_folder, "C:\\t");
  EXPECT_EQ(sound_.played, std::vector<std::string>{"C:\\app\\sounds\\Scan_Complete.wav"});
}

TEST_F(ScannerTest, ExclusionsAreNeitherCountedNorChecked) {
  PutFiles("C:\\t", 2);
  fs_.PutFile("C:\\t\\skip\\bad.exe", "x");
  fs_.PutFile("C:\\t\\skipped.exe", "x");
  // The folder and the file are excluded from the count too, so the 2 checked files leave "0
  // File[s]" remaining.
  excluded_ = {"C:\\t\\skip", "C:\\t\\skipped.exe"};
  picked_ = "C:\\t";
  page_->ClickScan(2);
  EXPECT_EQ(checked_, (std::vector<std::string>{"C:\\t\\n0.exe", "C:\\t\\n1.exe"}));
  EXPECT_EQ(page_->view().lScanned.text, "2 File[s]");
  EXPECT_EQ(page_->view().lRem.text, "0 File[s]");
  // A context-menu scan of an excluded file or folder checks nothing either.
  checked_.clear();
  // The trailing empty piece is dropped as the last piece, which leaves the two excluded paths as
  // the only targets.
  page_->ScanFromCM({"C:\\t\\skipped.exe", "C:\\t\\skip", ""});
  EXPECT_TRUE(checked_.empty());
}

TEST_F(ScannerTest, EmptyFolderAndCancelledDialog) {
  fs_.PutFolder("C:\\empty");
  picked_ = "C:\\empty";
  page_->ClickScan(2);
  ScannerView v = page_->view();
  // The folder holds no files, yet the bar's maximum is 1 rather than 0.
  EXPECT_EQ(v.pScan.maximum, 1);
  EXPECT_EQ(v.label3, (Label{"NO THREAT FOUND.", kGreen}));
  EXPECT_EQ(v.lRem.text, "0 File[s]");

  // An empty answer from the dialog counts as a cancel: no scan runs and no report sound plays.
  picked_.clear();
  const int played = static_cast<int>(sound_.played.size());
  page_->ClickScan(2);
  EXPECT_FALSE(page_->running());
  EXPECT_EQ(static_cast<int>(sound_.played.size()), played);  // no report
  EXPECT_EQ(page_->view().label20.text, "Waiting for Instructions ....");
}

TEST_F(ScannerTest, StopDuringCountingChecksNothing) {
  PutFiles("C:\\t", 5);
  picked_ = "C:\\t";
  on_yield = [&](int n) {
    // The count yields first, so the 2nd yield stops the scan while it is still counting; the
    // report still comes, with its one sound.
    if (n == 2) page_->ClickStop();
  };
  page_->ClickScan(2);
  EXPECT_TRUE(checked_.empty());
  EXPECT_FALSE(page_->running());
  EXPECT_EQ(page_->view().label4.text, "Scan Complete,");
  EXPECT_EQ(sound_.played.size(), 1u);
}

TEST_F(ScannerTest, SkipCountsOnlyTheFirstDriveAndShowsUnknow) {
  fs_.AddDrive('D', DriveType::kFixed);
  PutFiles("C:\\c", 3);
  PutFiles("D:\\d", 4);
  std::vector<ScannerView> scanning;
  on_yield = [&](int n) {
    // Skip at the first yield ends the count early, after drive C only, while the Full Scan's walk
    // still covers C and D.
    if (n == 1) page_->ClickSkip();
    if (Scanning()) {
      page_->TickSpeed();
      scanning.push_back(page_->view());
    }
  };
  page_->ClickScan(0);
  const int64_t c_files = static_cast<int64_t>(std::count_if(checked_.begin(), checked_.end(),
                                                              [](const std::string& p) { return p[0] == 'C'; }));
  // D holds exactly 4 files, so every check that is not on C accounts for all of D.
  EXPECT_EQ(c_files + 4, static_cast<int64_t>(checked_.size()));  // both drives are scanned
  ASSERT_FALSE(scanning.empty());
  EXPECT_EQ(scanning.front().pScan.maximum, c_files);  // only C was counted
  for (const ScannerView& v : scanning) {
    // With a partial count the page shows "Unknow" as remaining and holds the percentage at 0% for
    // the whole walk.
    EXPECT_EQ(v.lRem.text, "Unknow");
    EXPECT_EQ(v.pScan.text, "0%");
  }
}

TEST_F(ScannerTest, StopInTheSecondQuickFolderLeavesTheThirdUnwalked) {
  PutFiles("C:\\Program Files", 2);
  PutFiles("C:\\windows", 3);
  PutFiles("C:\\users\\tester\\Documents", 2);
  on_yield = [&](int) {
    // Stop as soon as the last checked file lies in C:\windows; the test expects the Documents
    // folder to be walked after it and so never reached.
    if (Scanning() && !checked_.empty() && checked_.back().rfind("C:\\windows\\", 0) == 0) page_->ClickStop();
  };
  page_->ClickScan(1);
  ASSERT_FALSE(checked_.empty());
  EXPECT_EQ(checked_.back().rfind("C:\\windows\\", 0), 0u);
  for (const std::string& p : checked_) EXPECT_EQ(p.find("Documents"), std::string::npos) << p;
  EXPECT_EQ(page_->view().label20.text, "Waiting for Instructions ....");
  EXPECT_FALSE(page_->running());
}

TEST_F(ScannerTest, PauseHoldsTheWalkWhileTheClockRuns) {
  PutFiles("C:\\t", 3);
  picked_ = "C:\\t";
  size_t checked_at_pause = 0;
  int paused_yields = 0;
  ScannerView while_paused;
  on_yield = [&](int) {
    if (!Scanning()) return;
    const ScannerView v = page_->view();
    // The pause starts once the first file has been checked, while the caption still reads
    // "Pause"; paused_yields == 0 keeps the test from pausing again after Resume.
    if (checked_.size() == 1 && v.cmdPause.caption == "Pause" && paused_yields == 0) {
      page_->ClickPause();
      checked_at_pause = checked_.size();
    } else if (page_->job().paused) {
      page_->TickSpeed();
      EXPECT_EQ(checked_.size(), checked_at_pause);
      page_->ClickStop();  // disabled while paused: nothing happens
      // The walk yields 65 times while paused and TickSpeed runs on each, so the clock shows 65
      // seconds, or 00:01:05.
      if (++paused_yields == 65) {
        while_paused = page_->view();
        page_->ClickPause();
      }
    }
  };
  page_->ClickScan(2);
  EXPECT_EQ(paused_yields, 65);
  EXPECT_EQ(while_paused.cmdPause.caption, "Resume");
  EXPECT_FALSE(while_paused.cmdStop.enabled);
  EXPECT_EQ(while_paused.lTime.text, "00:01:05");
  // All 3 files are checked, so the ClickStop calls made while paused had no effect and the walk
  // went on after Resume.
  EXPECT_EQ(checked_.size(), 3u);  // went on after Resume; the Stop while paused did nothing
  EXPECT_EQ(page_->view().cmdPause.caption, "Pause");

  // Closing the window stops a paused scan: the walk ends instead of waiting for Resume.
  checked_.clear();
  on_yield = [&](int) {
    if (!Scanning()) return;
    if (!page_->job().paused && checked_.size() == 1) page_->ClickPause();
    else if (page_->job().paused) page_->PressStop();
  };
  page_->ClickScan(2);
  EXPECT_EQ(checked_.size(), 1u);
  EXPECT_FALSE(page_->running());
  EXPECT_EQ(page_->view().cmdPause.caption, "Pause");
}

TEST_F(ScannerTest, FilesAppearingAfterCountingMakeRemainingNegative) {
  PutFiles("C:\\t", 1);
  picked_ = "C:\\t";
  // zz is empty when counted, so the count is 1; two files added after the first check are listed
  // when the walk enters zz.
  fs_.PutFolder("C:\\t\\zz");
  on_yield = [&](int) {
    if (Scanning() && checked_.size() == 1 && page_->job().remaining == 0) {
      PutFiles("C:\\t\\zz", 2);  // listed when the walk enters zz
    }
  };
  page_->ClickScan(2);
  EXPECT_EQ(checked_.size(), 3u);
  // Remaining is the count minus files checked: 1 − 3 = −2, and the page shows it as it is.
  EXPECT_EQ(page_->job().remaining, -2);
  EXPECT_EQ(page_->view().lRem.text, "-2 File[s]");
}

TEST_F(ScannerTest, ExtensionFilterCountsIgnoredFiles) {
  fs_.PutFile("C:\\t\\a.exe", "x");
  fs_.PutFile("C:\\t\\b.jpg", "x");
  picked_ = "C:\\t";
  // With the extension filter on, b.jpg is counted as scanned and as ignored but is never passed
  // to check_file.
  settings_.Set(static_cast<int>(Option::kFilterByExtension), 1);
  page_->ClickScan(2);
  EXPECT_EQ(checked_, std::vector<std::string>{"C:\\t\\a.exe"});
  EXPECT_EQ(page_->job().scanned, 2);
  EXPECT_EQ(page_->job().ignored, 1);
  EXPECT_EQ(page_->view().lIgnored.text, "1 File[s]");
}

TEST_F(ScannerTest, ProtectionIsHeldOffDuringButtonScans) {
  PutFiles("C:\\t", 1);
  picked_ = "C:\\t";
  settings_.Set(static_cast<int>(Option::kEnableProtection), 1);
  std::vector<bool> during;
  // Records the shared protection flag at every yield to check it stays off for the whole scan and
  // is back on after the report.
  on_yield = [&](int) { during.push_back(protection_); };
  page_->ClickScan(2);
  ASSERT_FALSE(during.empty());
  for (bool on : during) EXPECT_FALSE(on);
  EXPECT_TRUE(protection_);
}

TEST_F(ScannerTest, PendingTargetIsScannedAndClearedByTheReport) {
  fs_.AddDrive('E', DriveType::kRemovable);
  PutFiles("E:", 2);
  // A pending target replaces the Custom Scan's dialog (picked_ is empty here), and the report
  // clears it.
  page_->SetPendingTarget("E:\\");
  page_->ClickScan(2);
  EXPECT_EQ(checked_.size(), 2u);
  EXPECT_TRUE(page_->pending_target().empty());
  EXPECT_EQ(page_->view().label20.text, "Waiting for Instructions ....");
}

TEST_F(ScannerTest, ContextMenuScanDropsTheLastPiece) {
  fs_.PutFile("C:\\one.exe", "x");
  PutFiles("C:\\dir", 2);
  fs_.PutFile("C:\\last.exe", "x");
  page_->ResetScanPage();
  page_->ScanFromCM({"C:\\one.exe", "C:\\dir", "C:\\last.exe"});
  // The last piece, C:\last.exe, is dropped, and the folder's files are checked in the order it
  // lists them.
  EXPECT_EQ(checked_, (std::vector<std::string>{"C:\\one.exe", "C:\\dir\\n0.exe", "C:\\dir\\n1.exe"}));
  EXPECT_EQ(page_->job().scanned, 3);
  EXPECT_EQ(page_->view().label3.text, "NO THREAT FOUND.");
  EXPECT_EQ(page_->view().label4.text, "Scan Complete,");
  EXPECT_FALSE(page_->running());

  // A single path without its "|" scans nothing; a piece that is no file nor folder ends the program.
  checked_.clear();
  page_->ResetScanPage();
  // The single piece is itself the last one and is dropped, so nothing is scanned.
  page_->ScanFromCM({"C:\\one.exe"});
  EXPECT_TRUE(checked_.empty());
  page_->ResetScanPage();
  // C:\missing is neither file nor folder: the page shows the fixed error message and calls
  // end_program.
  page_->ScanFromCM({"C:\\missing", ""});
  EXPECT_TRUE(ended_);
  EXPECT_EQ(messages_.shown, std::vector<std::string>{"Error !: Can't Scan File or Folder !\r\nInvalid or Protected !"});
}

class FakeProcessScan : public ProcessScan {
 public:
  explicit FakeProcessScan(std::function<void(ScanProgress&)> body) : body_(std::move(body)) {}
  // The bool argument is ignored; the body alone drives the ScanProgress calls as a real pass
  // would.
  void ScanProcesses(bool, ScanProgress& p) override { body_(p); }

 private:
  std::function<void(ScanProgress&)> body_;
};

TEST_F(ScannerTest, ProcessScanShowsThePassesProgress) {
  int reached = 0;
  ScannerPage* target = nullptr;
  // target is set only after the page exists, since the lambda reaches it by reference when the
  // pass runs.
  FakeProcessScan pass([&](ScanProgress& p) {
    p.SetTotal(1040);
    for (int i = 0; i < 1040 && p.Running(); ++i) {
      p.SetCurrentFolder("(" + std::to_string(i) + ") - C:\\p.exe");
      p.FileReached();
      ++reached;
      // Stop falls after the 10th FileReached and the loop's Running() check then ends the pass:
      // 10 reached, 1040 − 10 = 1030 remaining.
      if (i == 9) target->ClickStop();
    }
  });
  ScannerEnvironment env;
  env.fs = &fs_;
  env.detections = &lists_.mal;
  env.processes = &pass;
  ScannerPage page(env);
  target = &page;
  page.ClickScan(3);
  const ScannerView v = page.view();
  EXPECT_EQ(reached, 10);
  EXPECT_EQ(v.pScan.maximum, 1040);
  EXPECT_EQ(v.lScanned.text, "10 File[s]");
  EXPECT_EQ(v.lRem.text, "1030 File[s]");
  // lblFile shows the text of the last SetCurrentFolder call as given.
  EXPECT_EQ(v.lblFile.text, "(9) - C:\\p.exe");
  EXPECT_FALSE(page.running());
}

// The Process Scan is a job too: each file its pass hands in is checked by the job, whose
// outcomes fill the lists and the summary, and whose pause holds the pass.
TEST_F(ScannerTest, TheProcessScansFilesAreTheJobsTargets) {
  ResultList skipped;
  std::vector<std::string> places_while_paused;
  ScannerPage* target = nullptr;
  FakeProcessScan pass([&](ScanProgress& p) {
    const std::vector<std::string> files = {"C:\\p\\good.exe", "C:\\p\\bad.exe", "C:\\p\\locked.dll"};
    p.SetTotal(static_cast<int64_t>(files.size()));
    for (const std::string& f : files) {
      p.SetCurrentFolder(f);
      p.FileReached();
      p.Check(f);
      // Pause after the first file; Running() then holds the pass until Resume, which on_yield
      // sends on the 3rd yield while paused.
      if (f == files[0]) target->ClickPause();
      if (!p.Running()) return;
    }
  });
  env_.processes = &pass;
  env_.skipped = &skipped;
  env_.check_process_file = [](const std::string& path, ResultSink* sink) {
    // Process-check rows carry the path in lower case, which is why the detection and the summary
    // show "c:\\p\\bad.exe".
    if (path == "C:\\p\\bad.exe") sink->AddDetectionRow({"Test.Virus", "c:\\p\\bad.exe", "1"}, kScrollAfterRows);
    if (path == "C:\\p\\locked.dll") {
      DetectionRecord row{"Unreadable", path, "0"};
      // A row marked kStatusSkipped goes to the skip list, not to the detection list, and counts
      // in the Skipped label and the summary.
      row.status = kStatusSkipped;
      sink->AddDetectionRow(row, kScrollAfterRows);
    }
  };
  std::vector<ScanSummary> ended;
  env_.scan_ended = [&](const ScanSummary& s) { ended.push_back(s); };
  int paused_yields = 0;
  on_yield = [&](int) {
    if (!page_->job().paused) return;
    if (++paused_yields == 3) page_->ClickPause();  // Resume
  };
  page_ = std::make_unique<ScannerPage>(env_);
  target = page_.get();
  page_->ClickScan(3);
  EXPECT_EQ(paused_yields, 3) << "the pass waited while the job was paused";
  EXPECT_EQ(DetectedPaths(), std::vector<std::string>{"c:\\p\\bad.exe"});
  ASSERT_EQ(skipped.RowCount(), 1);
  EXPECT_EQ(skipped.Row(0).Column(2), "C:\\p\\locked.dll");
  const ScannerView v = page_->view();
  EXPECT_EQ(v.lScanned.text, "3 File[s]");
  EXPECT_EQ(v.lInFile, (Label{"1 File[s]", kRed}));
  EXPECT_EQ(v.lSkipped.text, "1 File[s]");
  EXPECT_EQ(v.label3.text, "THREAT DETECTED!!!");
  ASSERT_EQ(ended.size(), 1u);
  // The summary of a Process Scan names one target, "processes", rather than machine paths.
  EXPECT_EQ(ended[0].targets, std::vector<std::string>{"processes"});
  EXPECT_EQ(ended[0].scanned, 3u);
  EXPECT_EQ(ended[0].skipped, 1u);
  ASSERT_EQ(ended[0].detections.size(), 1u);
  EXPECT_EQ(ended[0].detections[0].path, "c:\\p\\bad.exe");
}

TEST(ScannerThreadTest, AScanOnAWorkerThreadStopsFromTheWindowThread) {
  FakeFileSystem fs;
  for (int i = 0; i < 50; ++i) fs.PutFile("C:\\t\\f" + std::to_string(i), "x");
  ResultList detections;
  std::promise<void> first_checked;
  std::promise<void> stop_pressed;
  std::shared_future<void> go = stop_pressed.get_future().share();
  std::atomic<int> checked{0};
  ScannerEnvironment env;
  env.fs = &fs;
  env.detections = &detections;
  env.pick_folder = [] { return std::string("C:\\t"); };
  // The first check blocks until Stop has been pressed from the test's thread, proving the page's
  // lock is not held across a check.
  env.check_file = [&](const std::string&, WalkMemo*, ResultSink*) {
    if (checked++ == 0) {
      first_checked.set_value();
      go.wait();
    }
  };
  ScannerPage page(env);
  std::thread worker([&] { page.ClickScan(2); });
  first_checked.get_future().wait();
  // TickSpeed and ClickStop run on the test's thread while the worker sits inside ClickScan.
  page.TickSpeed();
  EXPECT_TRUE(page.view().tmSpeed);
  page.ClickStop();
  stop_pressed.set_value();
  worker.join();
  // Only the blocked first file of the 50 was checked; the walk ended at the next entry after
  // Stop.
  EXPECT_EQ(checked, 1);
  EXPECT_FALSE(page.running());
  EXPECT_EQ(page.view().label4.text, "Scan Complete,");
}

TEST_F(ScannerTest, SubPageNavigation) {
  // The sub-pages run Scan Area → Current Report → Malware Detect; Back is off on the first and
  // Forward off on the last.
  page_->OpenScannerPage();
  ScannerView v = page_->view();
  EXPECT_EQ(v.lScan.text, "Scan Area");
  EXPECT_FALSE(v.cmdBack.enabled);
  page_->ClickBack();  // disabled: nothing
  page_->ClickForward();
  EXPECT_EQ(page_->view().lScan.text, "Current Report");
  EXPECT_TRUE(page_->view().cmdForward.enabled);
  page_->ClickForward();
  v = page_->view();
  EXPECT_EQ(v.lScan.text, "Malware Detect");
  EXPECT_FALSE(v.cmdForward.enabled);
  EXPECT_TRUE(v.cmdBack.enabled);
  page_->ClickBack();
  v = page_->view();
  EXPECT_EQ(v.lScan.text, "Current Report");
  EXPECT_TRUE(v.cmdForward.enabled && v.cmdBack.enabled);
  page_->ClickBack();
  EXPECT_EQ(page_->view().lScan.text, "Scan Area");
  EXPECT_FALSE(page_->view().cmdBack.enabled);
}

}  // namespace
}  // namespace zefo

namespace zefo {
namespace {

int64_t UnixMsNow() {
  // Milliseconds since the Unix epoch, the unit of ScanSummary's start_ms and end_ms.
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}

// The recorded times are the scan's own: the time in the folder dialog, or between the page's
// reset at start-up and a scan from the file manager, is not part of it.
TEST_F(ScannerTest, TheRecordedDurationIsTheScansOwn) {
  fs_.PutFile("C:\\t\\a.exe", "x");
  std::vector<ScanSummary> ended;
  env_.scan_ended = [&](const ScanSummary& s) { ended.push_back(s); };
  int64_t picked_at = 0;
  // The dialog sleeps 30 ms before answering, so a start time taken before the folder was picked
  // would come out earlier than picked_at.
  env_.pick_folder = [&] {
    std::this_thread::sleep_for(std::chrono::milliseconds(30));  // the user looks for the folder
    picked_at = UnixMsNow();
    return std::string("C:\\t");
  };
  page_ = std::make_unique<ScannerPage>(env_);
  page_->ClickScan(2);
  ASSERT_EQ(ended.size(), 1u);
  EXPECT_GE(ended[0].start_ms, picked_at);

  // Resetting here and waiting 30 ms checks that ScanFromCM starts its own clock instead of using
  // the time of the reset.
  page_->ResetScanPage();  // as the program's start does
  std::this_thread::sleep_for(std::chrono::milliseconds(30));
  const int64_t scan_from_menu = UnixMsNow();
  page_->ScanFromCM({"C:\\t\\a.exe", ""});
  ASSERT_EQ(ended.size(), 2u);
  EXPECT_GE(ended[1].start_ms, scan_from_menu);
  EXPECT_GE(ended[1].end_ms, ended[1].start_ms);
}

}  // namespace
}  // namespace zefo
