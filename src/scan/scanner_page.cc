#include "scan/scanner_page.h"

#include <chrono>
#include <cstdio>
#include <thread>

#include "core/file_helpers.h"
#include "detection/pipeline.h"
#include "scan/extension_filter.h"
#include "scan/walker.h"

namespace zefo {
namespace {

constexpr char kPleaseWait[] = "Please Wait....";
constexpr char kScanRunning[] = "Scan Running....";
constexpr char kWaiting[] = "Waiting for Instructions ....";

std::string Files(int64_t n) { return std::to_string(n) + kFiles; }

std::string WithBackslash(const std::string& folder) {
  return !folder.empty() && folder.back() == '\\' ? folder : folder + '\\';
}

const char* SubPageTitle(ScanSubPage p) {
  switch (p) {
    case ScanSubPage::kScanArea: return "Scan Area";
    case ScanSubPage::kCurrentReport: return "Current Report";
    case ScanSubPage::kMalwareDetect: return "Malware Detect";
    case ScanSubPage::kScanHistory: return "Scan History";
  }
  return "";
}

}  // namespace

ScannerPage::ScannerPage(ScannerEnvironment env) : env_(std::move(env)) {}

ScannerView ScannerPage::view() const {
  std::lock_guard lock(mu_);
  return view_;
}

ScanJobState ScannerPage::job() const {
  std::lock_guard lock(mu_);
  ScanJobState s = job_;
  s.running = running_;
  s.walk_enabled = walk_enabled_;
  s.total_known = total_known_;
  s.paused = paused_;
  return s;
}

std::string ScannerPage::pending_target() const {
  std::lock_guard lock(mu_);
  return pending_target_;
}

void ScannerPage::SetPendingTarget(std::string target) {
  std::lock_guard lock(mu_);
  pending_target_ = std::move(target);
}

Label ScannerPage::DetectedLabel::Get() {
  std::lock_guard lock(page_->mu_);
  return page_->view_.lInFile;
}

void ScannerPage::DetectedLabel::Set(const Label& label) {
  std::lock_guard lock(page_->mu_);
  page_->view_.lInFile = label;
}

Settings ScannerPage::Options() const { return env_.options ? env_.options() : Settings(); }

void ScannerPage::Yield() {
  if (env_.yield) env_.yield();
}

namespace {
int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::system_clock::now().time_since_epoch())
      .count();
}
}  // namespace

void ScannerPage::ResetScanPage() {
  std::lock_guard lock(mu_);
  job_.seconds = job_.minutes = job_.hours = 0;
  job_.tally = job_.scanned = job_.ignored = job_.remaining = 0;
  total_known_ = true;
  running_ = true;
  view_.pScan.text = "0%";
  view_.lblFile.text.clear();
  view_.lScanned.text = view_.lRem.text = view_.lIgnored.text = view_.lInFile.text = view_.lSkipped.text = Files(0);
  targets_.clear();
  start_ms_ = NowMs();
  excluded_count_ = 0;
  view_.lSpeed.text = ": 0 File[s]/s";
  view_.lTime.text = "00:00:00";
  view_.lInFile.colour = kBlack;
}

void ScannerPage::SetScanButtons(bool enabled) {
  for (Button& b : view_.scan) b.enabled = enabled;
}

void ScannerPage::ShowRunning(const std::string& what) {
  std::lock_guard lock(mu_);
  view_.label20.text = what;
  view_.label4.text = kScanRunning;
  view_.label3 = {kPleaseWait, kDarkRed};
}

void ScannerPage::ClickScan(int index) {
  const PageScan kind = index >= 0 && index <= static_cast<int>(PageScan::kProcess) ? static_cast<PageScan>(index)
                                                                                     : PageScan::kNone;
  ResetScanPage();
  if (env_.detections) env_.detections->Clear();
  if (env_.skipped) env_.skipped->Clear();
  {
    std::lock_guard lock(mu_);
    view_.pScan.SetValue(0);
    view_.cmdForward.enabled = true;
  }
  running_ = true;
  if (Options().On(Option::kEnableProtection) && env_.protection_active) *env_.protection_active = false;

  if (kind == PageScan::kFull || kind == PageScan::kQuick) {
    std::vector<std::string> roots;
    if (kind == PageScan::kFull) {
      roots = BuildDriveList(*env_.fs, env_.dlock, env_.lock_status);
    } else {
      const auto quick = BuildQuickTargets(*env_.fs);
      roots.assign(quick.begin(), quick.end());
    }
    {
      std::lock_guard lock(mu_);
      targets_ = roots;
    }
    ShowRunning(kind == PageScan::kFull ? "Full system Scan..." : "Quick Scan...");
    StartCounting();
    for (const std::string& root : roots) {
      if (!total_known_) break;
      CountFiles(root, true);
    }
    SwitchToScanning();
    for (const std::string& root : roots) {
      if (!running_) break;
      WalkFolder(root, true);
    }
    Closing(true);
  } else if (kind == PageScan::kCustom && pending_target().empty()) {
    const std::string folder = env_.pick_folder ? env_.pick_folder() : std::string();
    if (folder.empty()) {
      running_ = false;
      FinishIdle();
      return;
    }
    {
      std::lock_guard lock(mu_);
      job_.custom_folder = folder;
      targets_ = {folder};
      start_ms_ = NowMs();  // the scan begins now: the time in the folder dialog is not its own
    }
    ShowRunning("Scanning Path...");
    CountAndWalk(folder);
    Closing(false);
  } else if (kind == PageScan::kCustom) {
    {
      std::lock_guard lock(mu_);
      targets_ = {pending_target_};
    }
    CountAndWalk(pending_target());
    Closing(true);
  } else if (kind == PageScan::kProcess) {
    total_known_ = true;
    ShowRunning("Scanning Proces...");
    {
      std::lock_guard lock(mu_);
      SetScanButtons(false);
      view_.cmdStop.enabled = true;
      view_.cmdPause.enabled = true;
      view_.cmdSkip.enabled = false;
      view_.tmSpeed = true;
      job_.remaining = job_.tally;
      job_.tally = 0;
      targets_ = {"processes"};
    }
    if (env_.processes) env_.processes->ScanProcesses(true, *this);
    Closing(true);
  } else {
    FinishIdle();
  }
}

void ScannerPage::ScanFromCM(const std::vector<std::string>& paths) {
  excluded_ = env_.exclusions ? env_.exclusions() : nullptr;
  const int64_t listed = paths.empty() ? 0 : static_cast<int64_t>(paths.size()) - 1;
  {
    std::lock_guard lock(mu_);
    targets_.assign(paths.begin(), paths.begin() + listed);
    start_ms_ = NowMs();  // the page may have been reset long before (at start-up)
  }
  for (int64_t k = 0; k < listed && running_; ++k) {
    const std::string& piece = paths[k];
    if (FileExists(*env_.fs, piece)) {
      {
        // A file piece has no counting phase: the total is the number of listed paths.
        std::lock_guard lock(mu_);
        SetScanButtons(false);
        total_known_ = true;
        view_.cmdStop.enabled = true;
        view_.cmdSkip.enabled = false;
        view_.cmdPause.enabled = true;
        view_.tmSpeed = true;
        job_.remaining = listed;
        view_.pScan.SetMaximum(listed);
        job_.tally = 0;
      }
      if (!Excluded(piece)) CheckReachedFile(piece);
      else ++excluded_count_;
      const std::string shown = LongPathOf(*env_.fs, piece);
      std::lock_guard lock(mu_);
      job_.remaining = 0;
      SpeedTickLocked();
      view_.pScan.SetValue(0);
      view_.lblFile.text = shown;
    } else if (FolderExists(*env_.fs, piece)) {
      CountAndWalk(piece);
      std::lock_guard lock(mu_);
      job_.remaining = 0;
      SpeedTickLocked();
      view_.pScan.SetValue(0);
    } else {
      if (env_.messages) {
        env_.messages->Show(kInvalidScanPathMessage, "Error !", MessageIcon::kError, MessageButtons::kOk);
      }
      if (env_.end_program) env_.end_program();
      return;
    }
    std::lock_guard lock(mu_);
    EndWalksLocked();
  }
  ScanReport();
}

void ScannerPage::StartCounting() {
  total_known_ = true;
  std::lock_guard lock(mu_);
  SetScanButtons(false);
  view_.cmdPause.enabled = false;
  view_.cmdStop.enabled = true;
  view_.cmdSkip.enabled = true;
  view_.tmBuff = true;
}

void ScannerPage::CountAndWalk(const std::string& target) {
  StartCounting();
  CountFiles(target, true);
  SwitchToScanning();
  if (running_) WalkFolder(target, true);
}

bool ScannerPage::StartWalk(const std::string& folder) {
  walk_enabled_ = true;
  excluded_ = env_.exclusions ? env_.exclusions() : nullptr;
  return !folder.empty() && !Excluded(folder);
}

void ScannerPage::CountFiles(const std::string& folder, bool top) {
  if (top && !StartWalk(folder)) return;
  if (!walk_enabled_) return;
  WalkCalls calls;
  calls.identities = false;  // the count needs only the kinds
  calls.stop = [this] {
    if (walk_enabled_) return false;
    total_known_ = false;
    return true;
  };
  calls.leaves_out = [this](const WalkItem& item) { return Excluded(item.machine); };
  calls.file = [this](const WalkItem&) {
    std::lock_guard lock(mu_);
    ++job_.tally;
  };
  calls.after_entry = [this] { Yield(); };
  WalkItem target;
  target.machine = WithBackslash(folder);
  Walker(env_.fs, std::move(calls)).WalkFolder(target);
}

void ScannerPage::WalkFolder(const std::string& folder, bool top) {
  if (top && !StartWalk(folder)) return;
  if (!walk_enabled_) return;
  // One memo for the whole walk of a target.
  WalkMemo memo(env_.fs);
  walk_memo_ = &memo;
  WalkCalls calls;
  calls.identities = false;  // the page's check looks its files up itself
  calls.stop = [this] {
    // The pause ends with Resume, or when the walk was stopped meanwhile (a Stop that the
    // program presses itself, as closing the window does).
    if (!walk_enabled_) return true;
    while (paused_ && walk_enabled_) {
      if (env_.yield) env_.yield();
      if (paused_ && walk_enabled_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
    }
    return !walk_enabled_;
  };
  calls.leaves_out = [this](const WalkItem& item) { return Excluded(item.machine); };
  calls.excluded = [this](const WalkItem&) { ++excluded_count_; };
  calls.entering = [this](const WalkItem& sub) {
    std::lock_guard lock(mu_);
    job_.current_folder = sub.machine + "\\*.*";
  };
  calls.unreadable = [this](const WalkItem& sub, const Status&) {
    // Not passed over: the folder is not fully scanned.
    if (!env_.skipped) return;
    DetectionRecord row{SkipReasonName(SkipReason::kUnreadable), sub.machine, "0"};
    row.status = kStatusSkipped;
    env_.skipped->AddDetectionRow(row, kScrollAfterRows);
  };
  calls.file = [this](const WalkItem& file) { CheckReachedFile(file.machine); };
  calls.after_entry = [this] { Yield(); };
  WalkItem target;
  target.machine = WithBackslash(folder);
  Walker walker(env_.fs, std::move(calls));
  if (env_.threads > 1 && env_.check_file) {
    // The checks run beside the walk; files still waiting when Stop is pressed are not
    // checked. Every row is in the list before the report.
    CheckPool pool(
        env_.threads,
        [this](const std::string& path, WalkMemo* walk, ResultSink* sink) {
          if (walk_enabled_) env_.check_file(path, walk, sink);
        },
        [this](const std::vector<DetectionRecord>& rows) {
          if (!env_.detections) return;
          for (const DetectionRecord& row : rows) env_.detections->AddDetectionRow(row, kScrollAfterRows);
        });
    pool_ = &pool;
    walker.WalkFolder(target);
    pool.Finish();
    pool_ = nullptr;
  } else {
    walker.WalkFolder(target);
  }
  walk_memo_ = nullptr;
}

void ScannerPage::CheckReachedFile(const std::string& path) {
  {
    std::lock_guard lock(mu_);
    ++job_.scanned;
    ++job_.tally;
    --job_.remaining;
  }
  if (!Options().On(Option::kFilterByExtension) || PassesExtensionFilter(path)) {
    if (pool_) {
      pool_->Add(path, walk_memo_);
    } else if (env_.check_file) {
      env_.check_file(path, walk_memo_, env_.detections);
    }
  } else {
    std::lock_guard lock(mu_);
    ++job_.ignored;
  }
}

void ScannerPage::StopScan() {
  walk_enabled_ = false;
  running_ = false;
}

void ScannerPage::PressStop() {
  StopScan();
  std::lock_guard lock(mu_);
  view_.cmdSkip.enabled = false;
  view_.cmdPause = {"Pause", true};
  paused_ = false;
}

void ScannerPage::SwitchToScanning() {
  std::lock_guard lock(mu_);
  view_.cmdSkip.enabled = false;
  view_.cmdPause.enabled = true;
  view_.tmBuff = false;
  view_.tmSpeed = true;
  job_.remaining = job_.tally;
  view_.pScan.SetMaximum(job_.tally);
  job_.tally = 0;
}

void ScannerPage::SpeedTickLocked() {
  if (total_known_) {
    view_.pScan.SetValue(job_.scanned);
    view_.pScan.text = std::to_string(view_.pScan.Percent()) + "%";
    view_.lRem.text = Files(job_.remaining);
  } else {
    view_.lRem.text = "Unknow";
  }
  view_.lSpeed.text = ": " + std::to_string(job_.tally) + " File[s]/s";
  view_.lScanned.text = Files(job_.scanned);
  view_.lIgnored.text = Files(job_.ignored);
  const int rows = env_.detections ? env_.detections->RowCount() : 0;
  view_.lInFile.text = Files(rows);
  if (rows > 0) view_.lInFile.colour = kRed;
  view_.lSkipped.text = Files(env_.skipped ? env_.skipped->RowCount() : 0);
  view_.lblFile.text = job_.current_folder;
  job_.tally = 0;
  if (job_.seconds == 59) {
    job_.seconds = 0;
    ++job_.minutes;
  } else {
    ++job_.seconds;
  }
  if (job_.minutes == 60) {
    job_.minutes = 0;
    ++job_.hours;
  }
  char time[48];
  std::snprintf(time, sizeof(time), "%02d:%02d:%02d", job_.hours, job_.minutes, job_.seconds);
  view_.lTime.text = time;
}

void ScannerPage::ScanReport() {
  if (env_.fs && env_.sound) PlaySoundFile(*env_.fs, *env_.sound, env_.app_folder, "Scan_Complete");
  const bool found = env_.detections && env_.detections->RowCount() > 0;
  ScanSummary summary;
  {
    std::lock_guard lock(mu_);
    view_.label4.text = "Scan Complete,";
    // Nothing is left to stop, pause or skip: the next scan enables what its phase allows.
    view_.cmdStop.enabled = false;
    view_.cmdPause = {"Pause", false};
    view_.cmdSkip.enabled = false;
    view_.label3 = found ? Label{"THREAT DETECTED!!!", kDarkRed} : Label{"NO THREAT FOUND.", kGreen};
    running_ = false;
    pending_target_.clear();
    summary.targets = targets_;
    summary.start_ms = start_ms_;
    summary.scanned = static_cast<uint64_t>(job_.scanned);
    summary.ignored = static_cast<uint64_t>(job_.ignored);
  }
  if (!env_.scan_ended) return;
  summary.end_ms = NowMs();
  summary.excluded = excluded_count_;
  summary.skipped = env_.skipped ? static_cast<uint64_t>(env_.skipped->RowCount()) : 0;
  if (env_.detections) {
    for (const ListRow& row : env_.detections->Rows()) {
      DetectionRecord d{row.Column(1), row.Column(2), row.Column(3)};
      d.status = row.Column(4);
      summary.detections.push_back(std::move(d));
    }
  }
  env_.scan_ended(summary);
}

void ScannerPage::EndWalksLocked() {
  view_.tmSpeed = false;
  SetScanButtons(true);
  view_.cmdSkip.enabled = true;
}

void ScannerPage::Closing(bool restore_left_menu) {
  {
    std::lock_guard lock(mu_);
    SpeedTickLocked();
    EndWalksLocked();
  }
  if (restore_left_menu && env_.restore_left_menu) env_.restore_left_menu();
  ScanReport();
  FinishIdle();
}

void ScannerPage::FinishIdle() {
  const bool protect = Options().On(Option::kEnableProtection);
  std::lock_guard lock(mu_);
  view_.label20.text = kWaiting;
  if (protect) {
    if (env_.protection_active) *env_.protection_active = true;
    view_.cmdForward.enabled = true;
  }
  running_ = false;
}

void ScannerPage::ClickStop() {
  {
    std::lock_guard lock(mu_);
    if (!view_.cmdStop.enabled) return;
  }
  PressStop();
}

void ScannerPage::ClickPause() {
  std::lock_guard lock(mu_);
  if (!view_.cmdPause.enabled) return;
  const bool pause = !paused_;  // the job's state; the caption follows it
  paused_ = pause;
  view_.cmdStop.enabled = !pause;
  view_.cmdPause.caption = pause ? "Resume" : "Pause";
}

void ScannerPage::ClickSkip() {
  std::lock_guard lock(mu_);
  if (!view_.cmdSkip.enabled) return;
  total_known_ = false;
  view_.tmBuff = false;
  view_.cmdStop.enabled = true;
  view_.cmdPause.enabled = true;
  view_.cmdSkip.enabled = false;
}

void ScannerPage::TickBuff() {
  std::lock_guard lock(mu_);
  if (!view_.tmBuff) return;
  view_.lblFile.text = "Getting information from your Computer\r\nFile to scan " + std::to_string(job_.tally);
}

void ScannerPage::TickSpeed() {
  std::lock_guard lock(mu_);
  if (view_.tmSpeed) SpeedTickLocked();
}

void ScannerPage::ShowSubPageLocked(ScanSubPage page, bool back, bool forward) {
  view_.sub_page = page;
  view_.lScan.text = SubPageTitle(page);
  view_.cmdBack.enabled = back;
  view_.cmdForward.enabled = forward;
}

void ScannerPage::OpenScannerPage() {
  std::lock_guard lock(mu_);
  ShowSubPageLocked(ScanSubPage::kScanArea, false, true);
}

void ScannerPage::ShowCurrentReport() {
  std::lock_guard lock(mu_);
  ShowSubPageLocked(ScanSubPage::kCurrentReport, true, true);
}

void ScannerPage::OpenHistory() {
  std::lock_guard lock(mu_);
  ShowSubPageLocked(ScanSubPage::kScanHistory, true, false);
}

void ScannerPage::ClickForward() {
  std::lock_guard lock(mu_);
  if (!view_.cmdForward.enabled) return;
  if (view_.sub_page == ScanSubPage::kScanArea) {
    view_.sub_page = ScanSubPage::kCurrentReport;
  } else {
    view_.sub_page = ScanSubPage::kMalwareDetect;
    view_.cmdForward.enabled = false;
  }
  view_.cmdBack.enabled = true;
  view_.lScan.text = SubPageTitle(view_.sub_page);
}

void ScannerPage::ClickBack() {
  std::lock_guard lock(mu_);
  if (!view_.cmdBack.enabled) return;
  if (view_.sub_page == ScanSubPage::kCurrentReport || view_.sub_page == ScanSubPage::kScanHistory) {
    ShowSubPageLocked(ScanSubPage::kScanArea, false, true);
  } else if (view_.sub_page == ScanSubPage::kMalwareDetect) {
    ShowSubPageLocked(ScanSubPage::kCurrentReport, true, true);
  }
}

void ScannerPage::SetTotal(int64_t total) {
  std::lock_guard lock(mu_);
  view_.pScan.SetMaximum(total);
  job_.remaining = total;
  view_.pScan.SetValue(0);
  view_.pScan.text = "0%";
}

void ScannerPage::SetCurrentFolder(const std::string& text) {
  std::lock_guard lock(mu_);
  job_.current_folder = text;
}

void ScannerPage::FileReached() {
  std::lock_guard lock(mu_);
  ++job_.scanned;
  ++job_.tally;
  --job_.remaining;
}

}  // namespace zefo
