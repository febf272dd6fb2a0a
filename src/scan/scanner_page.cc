/*
 * Runs the desktop scanner page's scans through ScanJob and turns their progress into the page's
 * view. Each scan gets a fresh job from NewJob, stored as scan_ under mu_, so Stop, Pause and Skip
 * from the window reach whichever job is current. Full and quick scans count every root before
 * walking them; custom and context-menu scans count and walk one target at a time, and the process
 * scan hands the page to the process scanner, which calls back into it. Job callbacks add to job_
 * and the result lists, SpeedTickLocked turns the job's counts into labels, and ScanReport then
 * FinishIdle end each scan.
 */
#include "scan/scanner_page.h"

#include <algorithm>
#include <chrono>
#include <cstdio>

#include "core/file_helpers.h"

namespace zefo {
namespace {

constexpr char kPleaseWait[] = "Please Wait....";
constexpr char kScanRunning[] = "Scan Running....";
constexpr char kWaiting[] = "Waiting for Instructions ....";

// The counter labels' form: the number followed by kFiles.
std::string Files(int64_t n) { return std::to_string(n) + kFiles; }

WalkItem Target(const std::string& path, bool folder) {
  WalkItem item;
  item.machine = path;
  item.folder = folder;
  return item;
}

// Falls through to empty text for a value outside the four sub-pages.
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

// An idle job exists from the start, so job(), the speed tick and Pause can read scan_ before any
// scan has begun.
ScannerPage::ScannerPage(ScannerEnvironment env) : env_(std::move(env)) {
  ScanJobSetup idle;
  idle.fs = env_.fs;
  scan_ = std::make_shared<ScanJob>(std::move(idle));
}

// The pointer is copied under the lock, so the caller keeps the job alive even if a new scan
// replaces scan_ meanwhile.
std::shared_ptr<ScanJob> ScannerPage::CurrentJob() const {
  std::lock_guard lock(mu_);
  return scan_;
}

// Builds the job for one phase: kNone reads neither options nor exclusions, kFiles takes the
// page's file check, filter and exclusions, and the process kind takes the process file check. The
// exclusions predicate is fetched once here and kept for the whole job.
std::shared_ptr<ScanJob> ScannerPage::NewJob(JobKind kind) {
  ScanJobSetup s;
  s.fs = env_.fs;
  s.identities = false;  // the page's check looks its files up itself
  if (kind == JobKind::kNone) {
    // Nothing to check: the options and the exclusions are not read.
  } else if (kind == JobKind::kFiles) {
    // More than one thread only when there is a file check, and never fewer than one: a threads
    // setting of 0 gives 1.
    s.threads = env_.check_file ? std::max(1, env_.threads) : 1;
    s.filter_by_extension = Options().On(Option::kFilterByExtension);
    if (env_.check_file) {
      s.check = [this](const PoolFile& f, ResultSink* sink) { env_.check_file(f.path, f.memo, sink); };
    }
    if (auto excluded = env_.exclusions ? env_.exclusions() : nullptr) {
      s.leaves_out = [excluded = std::move(excluded)](const WalkItem& item) { return excluded(item.machine); };
    }
  } else if (env_.check_process_file) {
    s.check = [this](const PoolFile& f, ResultSink* sink) { env_.check_process_file(f.path, sink); };
  }
  s.outcome = [this](const FileOutcome& o) { Show(o); };
  // tally counts files reached since the last speed tick, which is the per-second speed, while
  // remaining counts down from the counted total.
  s.file_reached = [this] {
    std::lock_guard lock(mu_);
    ++job_.tally;
    --job_.remaining;
  };
  s.entering = [this](const WalkItem& sub) {
    std::lock_guard lock(mu_);
    // The current folder is shown with "\*.*" appended, e.g. "C:\t\a\*.*".
    job_.current_folder = sub.machine + "\\*.*";
  };
  s.after_entry = [this] { Yield(); };
  s.paused = [this] { Yield(); };
  auto job = std::make_shared<ScanJob>(std::move(s));
  std::lock_guard lock(mu_);
  // The new job takes the paused state of the one it replaces, so a pause set before the swap is
  // not lost.
  job->SetPaused(scan_->paused());
  scan_ = job;
  // A scan stopped before its job began (in its folder dialog) walks nothing. Stop clears
  // the running flag before it stops the job it finds here.
  if (kind != JobKind::kNone && !running_) job->Stop();
  return job;
}

// Skip rows go only to the skipped list; found rows go to the detection list and to found_, which
// becomes the summary's detections. The lock is taken only around found_.
void ScannerPage::Show(const FileOutcome& o) {
  for (const ObjectOutcome& object : o.objects) {
    if (object.skipped) {
      if (env_.skipped) env_.skipped->AddDetectionRow(object.row, kScrollAfterRows);
      continue;
    }
    if (env_.detections) env_.detections->AddDetectionRow(object.row, kScrollAfterRows);
    std::lock_guard lock(mu_);
    found_.push_back(object.row);
  }
}

ScannerView ScannerPage::view() const {
  std::lock_guard lock(mu_);
  return view_;
}

// The snapshot takes scanned and ignored from the job's counts, not job_; walk_enabled is true
// only while a scan runs and its job is not stopped.
ScanJobState ScannerPage::job() const {
  std::lock_guard lock(mu_);
  ScanJobState s = job_;
  const ScanCounts counts = scan_->counts();
  s.running = running_;
  s.walk_enabled = running_ && !scan_->stopped();
  s.total_known = scan_->total_known();
  s.paused = scan_->paused();
  s.scanned = static_cast<int64_t>(counts.scanned);
  s.ignored = static_cast<int64_t>(counts.ignored);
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

// The detected label is read and written under the page's mutex, as the tick writes it.
Label ScannerPage::DetectedLabel::Get() {
  std::lock_guard lock(page_->mu_);
  return page_->view_.lInFile;
}

void ScannerPage::DetectedLabel::Set(const Label& label) {
  std::lock_guard lock(page_->mu_);
  page_->view_.lInFile = label;
}

// Without an options source every option reads as its default Settings value.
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

// Installs a counting-free job first, so the counters read zero from here, then resets the clock,
// labels and target list for a new scan.
void ScannerPage::ResetScanPage() {
  NewJob(JobKind::kNone);  // nothing counted yet
  std::lock_guard lock(mu_);
  job_.seconds = job_.minutes = job_.hours = 0;
  job_.tally = job_.remaining = 0;
  running_ = true;
  view_.pScan.text = "0%";
  view_.lblFile.text.clear();
  view_.lScanned.text = view_.lRem.text = view_.lIgnored.text = view_.lInFile.text = view_.lSkipped.text = Files(0);
  targets_.clear();
  found_.clear();
  start_ms_ = NowMs();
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

// An index outside the PageScan range is taken as kNone, which only returns the page to idle.
// Protection is switched off for the scan when its option is on; FinishIdle switches it back.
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
  // Only done when both the option is on and the page was given the protection flag.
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
    const std::shared_ptr<ScanJob> job = NewJob(JobKind::kFiles);
    StartCounting(*job);
    // Once a skip or a stop leaves the total unknown, the remaining roots are not counted.
    for (const std::string& root : roots) {
      if (!job->total_known()) break;
      Count(*job, root);
    }
    SwitchToScanning();
    for (const std::string& root : roots) {
      // A stop between roots leaves the later roots unwalked.
      if (!running_) break;
      Walk(*job, root);
    }
    Closing(true);
  } else if (kind == PageScan::kCustom && pending_target().empty()) {
    const std::string folder = env_.pick_folder ? env_.pick_folder() : std::string();
    // A cancelled folder dialog ends without ScanReport, so no summary reaches scan_ended.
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
    CountAndWalk(*NewJob(JobKind::kFiles), folder);
    Closing(false);
  } else if (kind == PageScan::kCustom) {
    {
      std::lock_guard lock(mu_);
      targets_ = {pending_target_};
    }
    CountAndWalk(*NewJob(JobKind::kFiles), pending_target());
    Closing(true);
  } else if (kind == PageScan::kProcess) {
    ShowRunning("Scanning Proces...");
    NewJob(JobKind::kProcesses);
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

// Only the paths before the last are scanned: three paths give two targets. A path that is neither
// file nor folder shows an error, calls end_program and returns without a report.
void ScannerPage::ScanFromCM(const std::vector<std::string>& paths) {
  const std::shared_ptr<ScanJob> job = NewJob(JobKind::kFiles);
  const int64_t listed = paths.empty() ? 0 : static_cast<int64_t>(paths.size()) - 1;
  {
    std::lock_guard lock(mu_);
    targets_.assign(paths.begin(), paths.begin() + listed);
    start_ms_ = NowMs();  // the page may have been reset long before (at start-up)
  }
  // A stop ends the loop before the next path.
  for (int64_t k = 0; k < listed && running_; ++k) {
    const std::string& piece = paths[k];
    if (FileExists(*env_.fs, piece)) {
      {
        // A file piece has no counting phase: the total is the number of listed paths.
        job->ResetTotal();
        std::lock_guard lock(mu_);
        SetScanButtons(false);
        view_.cmdStop.enabled = true;
        view_.cmdSkip.enabled = false;
        view_.cmdPause.enabled = true;
        view_.tmSpeed = true;
        job_.remaining = listed;
        view_.pScan.SetMaximum(listed);
        job_.tally = 0;
      }
      job->Scan(Target(piece, false), false);
      // The long path is looked up before the lock is taken.
      const std::string shown = LongPathOf(*env_.fs, piece);
      std::lock_guard lock(mu_);
      job_.remaining = 0;
      SpeedTickLocked();
      view_.pScan.SetValue(0);
      view_.lblFile.text = shown;
    } else if (FolderExists(*env_.fs, piece)) {
      CountAndWalk(*job, piece);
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

// While counting, Pause is off and Skip is on; SwitchToScanning turns them the other way.
void ScannerPage::StartCounting(ScanJob& job) {
  job.ResetTotal();
  std::lock_guard lock(mu_);
  SetScanButtons(false);
  view_.cmdPause.enabled = false;
  view_.cmdStop.enabled = true;
  view_.cmdSkip.enabled = true;
  view_.tmBuff = true;
}

// A stop during the count leaves the target unwalked.
void ScannerPage::CountAndWalk(ScanJob& job, const std::string& target) {
  StartCounting(job);
  Count(job, target);
  SwitchToScanning();
  if (running_) Walk(job, target);
}

// An empty target, as from a quick-scan folder the platform cannot name, is skipped. Each counted
// file raises tally, which TickBuff shows.
void ScannerPage::Count(ScanJob& job, const std::string& folder) {
  if (folder.empty()) return;
  job.Count(Target(folder, true), [this] {
    std::lock_guard lock(mu_);
    ++job_.tally;
  });
}

// A job already stopped walks nothing more.
void ScannerPage::Walk(ScanJob& job, const std::string& folder) {
  if (folder.empty() || job.stopped()) return;
  job.Scan(Target(folder, true), true);
}

// running_ is cleared before the job is stopped, the order NewJob relies on for a stop that lands
// in the folder dialog.
void ScannerPage::StopScan() {
  running_ = false;
  CurrentJob()->Stop();
}

// The pause is cleared and the button reset to "Pause", so a stop pressed while paused leaves
// nothing paused.
void ScannerPage::PressStop() {
  StopScan();
  std::lock_guard lock(mu_);
  view_.cmdSkip.enabled = false;
  view_.cmdPause = {"Pause", true};
  scan_->SetPaused(false);
}

// The counted tally becomes the files remaining and the progress maximum, then tally restarts to
// count files per second.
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

// Each call advances the shown clock by one second: 00:59:59 becomes 01:00:00, seconds wrapping
// first and minutes then wrapping into hours. Progress and remaining are shown only while the
// total is known.
void ScannerPage::SpeedTickLocked() {
  const ScanCounts counts = scan_->counts();
  if (scan_->total_known()) {
    view_.pScan.SetValue(static_cast<int64_t>(counts.scanned));
    view_.pScan.text = std::to_string(view_.pScan.Percent()) + "%";
    view_.lRem.text = Files(job_.remaining);
  } else {
    view_.lRem.text = "Unknow";
  }
  view_.lSpeed.text = ": " + std::to_string(job_.tally) + " File[s]/s";
  view_.lScanned.text = Files(static_cast<int64_t>(counts.scanned));
  view_.lIgnored.text = Files(static_cast<int64_t>(counts.ignored));
  view_.lInFile.text = Files(static_cast<int64_t>(counts.found_rows));
  if (counts.found_rows > 0) view_.lInFile.colour = kRed;
  view_.lSkipped.text = Files(static_cast<int64_t>(counts.skipped_rows));
  view_.lblFile.text = job_.current_folder;
  // Reset so the next tick shows only the files reached since this one.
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

// The summary's skipped figure is the job's skipped rows; its detections are found_, the rows Show
// kept. end_ms is only taken when there is someone to tell.
void ScannerPage::ScanReport() {
  if (env_.fs && env_.sound) PlaySoundFile(*env_.fs, *env_.sound, env_.app_folder, "Scan_Complete");
  ScanSummary summary;
  {
    std::lock_guard lock(mu_);
    const ScanCounts counts = scan_->counts();
    const bool found = counts.found_rows > 0;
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
    summary.scanned = counts.scanned;
    summary.ignored = counts.ignored;
    summary.excluded = counts.excluded;
    summary.skipped = counts.skipped_rows;
    summary.detections = found_;
  }
  if (!env_.scan_ended) return;
  summary.end_ms = NowMs();
  env_.scan_ended(summary);
}

// Caller holds mu_. The scan buttons are enabled again for the next scan.
void ScannerPage::EndWalksLocked() {
  view_.tmSpeed = false;
  SetScanButtons(true);
  view_.cmdSkip.enabled = true;
}

// The last tick shows the final counts before the report takes them.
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

// The option is read before the lock, since Options calls out to the environment.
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

// The lock is released before PressStop, which takes mu_ itself through CurrentJob; holding it
// would deadlock the non-recursive mutex.
void ScannerPage::ClickStop() {
  {
    std::lock_guard lock(mu_);
    if (!view_.cmdStop.enabled) return;
  }
  PressStop();
}

// Stop is disabled while paused and enabled again on resume.
void ScannerPage::ClickPause() {
  std::lock_guard lock(mu_);
  if (!view_.cmdPause.enabled) return;
  const bool pause = !scan_->paused();  // the job's state; the caption follows it
  scan_->SetPaused(pause);
  view_.cmdStop.enabled = !pause;
  view_.cmdPause.caption = pause ? "Resume" : "Pause";
}

// The job keeps counting to the end of its current target; a full or quick scan then counts no
// further roots.
void ScannerPage::ClickSkip() {
  std::lock_guard lock(mu_);
  if (!view_.cmdSkip.enabled) return;
  scan_->SkipCount();
  view_.tmBuff = false;
  view_.cmdStop.enabled = true;
  view_.cmdPause.enabled = true;
  view_.cmdSkip.enabled = false;
}

// Shows the count under way while the counting timer runs.
void ScannerPage::TickBuff() {
  std::lock_guard lock(mu_);
  if (!view_.tmBuff) return;
  view_.lblFile.text = "Getting information from your Computer\r\nFile to scan " + std::to_string(job_.tally);
}

void ScannerPage::TickSpeed() {
  std::lock_guard lock(mu_);
  if (view_.tmSpeed) SpeedTickLocked();
}

// Caller holds mu_.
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

// From Scan Area to Current Report; from any other sub-page to Malware Detect, which disables
// Forward.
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

// Current Report and Scan History go back to Scan Area, and Malware Detect to Current Report; Scan
// Area does nothing.
void ScannerPage::ClickBack() {
  std::lock_guard lock(mu_);
  if (!view_.cmdBack.enabled) return;
  if (view_.sub_page == ScanSubPage::kCurrentReport || view_.sub_page == ScanSubPage::kScanHistory) {
    ShowSubPageLocked(ScanSubPage::kScanArea, false, true);
  } else if (view_.sub_page == ScanSubPage::kMalwareDetect) {
    ShowSubPageLocked(ScanSubPage::kCurrentReport, true, true);
  }
}

// Sets the total for a pass that finds its own total, since it has no counting phase of the
// page's.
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

void ScannerPage::FileReached() { CurrentJob()->Reached(); }

void ScannerPage::Check(const std::string& path) { CurrentJob()->Check(Target(path, false)); }

// Halted waits while the job is paused, so a caller polling this waits too, and gets false once
// the scan is stopped.
bool ScannerPage::Running() { return running_ && !CurrentJob()->Halted(); }

}  // namespace zefo
