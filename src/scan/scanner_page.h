// The scanner page, a view on the scan job: the four scan buttons and the context-menu scan
// start jobs (a count before the walk, then the walk; the Process Scan's pass), Stop, Pause
// and Skip act on the job under way, and the page shows the job's typed outcomes as rows and
// its counters as labels. The two one-second display timers (TickBuff, TickSpeed: called by
// the window's timers, by tests directly), the report and the sub-page navigation are the
// page's own.
//
// A scan runs inside ClickScan / ScanFromCM, which return when the report is shown. The
// walks call the yield hook after every directory entry; the hook (the window's event
// loop, a test script) may call the Click and Tick methods meanwhile, from the same or
// another thread: every method takes the page's lock only briefly, never across a check or
// a yield. A click on a disabled button does nothing.
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/walk_memo.h"
#include "core/message_sink.h"
#include "core/settings.h"
#include "detection/detection_record.h"
#include "platform/file_system.h"
#include "platform/shell.h"
#include "scan/process_scan.h"
#include "scan/result_list.h"
#include "scan/scan_job.h"
#include "scan/scan_targets.h"
#include "scan/scanner_view.h"

namespace zefo {

// What one scan of the page did, told as it ends (for the history).
struct ScanSummary {
  std::vector<std::string> targets;  // machine paths; "processes" for the Process Scan
  int64_t start_ms = 0, end_ms = 0;  // Unix time in milliseconds
  uint64_t scanned = 0, ignored = 0, excluded = 0, skipped = 0;
  std::vector<DetectionRecord> detections;  // the names found, in the order they were listed
};

// The scan buttons' kinds, in the order of the buttons (Scan(0) to Scan(3)).
enum class PageScan { kFull, kQuick, kCustom, kProcess, kNone };

// Said of a context-menu path that is neither a file nor a folder (title "Error !").
constexpr char kInvalidScanPathMessage[] = "Can't Scan File or Folder !\r\nInvalid or Protected !";

struct ScannerEnvironment {
  FileSystem* fs = nullptr;
  // The per-file check; its detection rows go to sink. walk: the memo of the walk that
  // reached the file (none for a file named on its own). With threads > 1 it runs on that
  // many threads while the page walks, the rows reaching detections in walk order.
  std::function<void(const std::string& path, WalkMemo* walk, ResultSink* sink)> check_file;
  // The check of a file the Process Scan's pass reached (a program file or a module; its
  // rows carry the path in lower case).
  std::function<void(const std::string& path, ResultSink* sink)> check_process_file;
  int threads = 1;
  ResultList* detections = nullptr;  // the detection list, cleared by every button-started scan
  ResultList* skipped = nullptr;     // objects the checks could not finish, cleared with it
  // Told on the page's thread as each scan's report is shown.
  std::function<void(const ScanSummary&)> scan_ended;
  ProcessScan* processes = nullptr;  // the Process Scan's pass; none: nothing is checked
  ResultList* dlock = nullptr;       // the disk-lock rows rebuilt with the drive list
  LockStatusFn lock_status;
  std::function<Settings()> options;           // read afresh; design values when empty
  std::atomic<bool>* protection_active = nullptr;  // held off during button-started scans
  // The folder dialog of the Custom Scan: a folder path, or empty text when cancelled.
  std::function<std::string()> pick_folder;
  MessageSink* messages = nullptr;
  Sound* sound = nullptr;
  std::string app_folder;  // where sounds\Scan_Complete.wav is
  YieldHook yield;
  std::function<void()> end_program;        // after a context-menu path that cannot be scanned
  std::function<void()> restore_left_menu;  // the Setting and Tools buttons get their normal look
  // Whether the user's exclusions leave out a file or folder (machine path); none: nothing.
  // Read at the start of every scan.
  std::function<std::function<bool(const std::string& path)>()> exclusions;
};

class ScannerPage : public ScanProgress {
 public:
  explicit ScannerPage(ScannerEnvironment env);

  ScannerView view() const;
  ScanJobState job() const;
  bool running() const { return running_; }
  std::string pending_target() const;
  void SetPendingTarget(std::string target);
  // The "Detected" label, which the fix actions count down.
  LabelHandle& detected_label() { return detected_; }

  // Counters, elapsed time, flags and labels to their initial state. Sets the running flag:
  // a caller that starts no scan clears it again.
  void ResetScanPage();
  // Clears the running flag of a page that was reset without starting a scan.
  void MarkIdle() { running_ = false; }
  // Scan(0) Full Scan, Scan(1) Quick Scan, Scan(2) Custom Scan, Scan(3) Process Scan.
  void ClickScan(int index);
  // Scans every piece of the context-menu path list except the last, then reports.
  void ScanFromCM(const std::vector<std::string>& context_menu_paths);

  void ClickStop();
  // What closing the window does when the user agrees to stop: Stop even while paused
  // (the Stop button is disabled then); the pause ends with it.
  void PressStop();
  void ClickPause();  // Pause / Resume
  void ClickSkip();
  void TickBuff();   // counting display; nothing while tmBuff is off
  void TickSpeed();  // scanning display and the clock; nothing while tmSpeed is off

  void OpenScannerPage();  // shows "Scan Area"
  void ShowCurrentReport();  // "Current Report", both arrows enabled
  void OpenHistory();      // shows "Scan History"; Back returns to "Scan Area"
  void ClickForward();
  void ClickBack();

  // ScanProgress, for the Process Scan's pass.
  void SetTotal(int64_t total) override;
  void SetCurrentFolder(const std::string& text) override;
  void FileReached() override;
  void Check(const std::string& path) override;
  bool Running() override;

 private:
  class DetectedLabel : public LabelHandle {
   public:
    explicit DetectedLabel(ScannerPage* page) : page_(page) {}
    Label Get() override;
    void Set(const Label& label) override;

   private:
    ScannerPage* page_;
  };

  // What a scan of the page is: the walks of files, or the pass over the processes; none
  // for the page reset before its scan begins.
  enum class JobKind { kNone, kFiles, kProcesses };
  // A new job for the scan that begins: the options and the exclusions read now, the pause
  // of the job before kept (the Pause button's caption tells it).
  std::shared_ptr<ScanJob> NewJob(JobKind kind);
  std::shared_ptr<ScanJob> CurrentJob() const;
  // Scan buttons and Pause off, the counting display on, the total known.
  void StartCounting(ScanJob& job);
  // The count and the walk of one folder target.
  void CountAndWalk(ScanJob& job, const std::string& target);
  void Count(ScanJob& job, const std::string& folder);
  void Walk(ScanJob& job, const std::string& folder);
  // An outcome of the job: its names to the detection list, what could not be finished to
  // the skip list.
  void Show(const FileOutcome& outcome);
  void StopScan();
  void SwitchToScanning();
  void ShowRunning(const std::string& what);  // "Scan Running...." / "Please Wait...."
  void SetScanButtons(bool enabled);          // lock held
  // Shows a sub-page with its title and the arrows' states; lock held.
  void ShowSubPageLocked(ScanSubPage page, bool back, bool forward);
  void SpeedTickLocked();
  void ScanReport();
  void EndWalksLocked();  // scan display off, scan buttons and Skip on; lock held
  // Speed tick, buttons, (the left menu's look), report, then FinishIdle.
  void Closing(bool restore_left_menu);
  void FinishIdle();       // the Home page's text, protection back on
  void Yield();
  Settings Options() const;

  ScannerEnvironment env_;
  DetectedLabel detected_{this};
  mutable std::mutex mu_;  // guards view_, job_'s display counters and texts, scan_, found_
  ScannerView view_;
  ScanJobState job_;  // the display's counters (tally, remaining), texts and clock
  std::string pending_target_;
  std::atomic<bool> running_{false};
  std::shared_ptr<ScanJob> scan_;  // the job under way, or the last one
  // The scan under way, for its summary.
  std::vector<std::string> targets_;
  int64_t start_ms_ = 0;
  std::vector<DetectionRecord> found_;
};

}  // namespace zefo
