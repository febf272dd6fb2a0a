// The one scan of every door: targets, the one walker, the exclusions and the extension
// filter, the check pool, typed outcomes and counters, Stop and Pause. The doors only render
// it: the command line prints lines, the service sends replies, the scanner page shows rows
// and counters. Outcomes reach the door on the thread that runs the job, in walk order
// whatever the thread count.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>

#include "core/walk_memo.h"
#include "platform/file_system.h"
#include "scan/check_pool.h"
#include "scan/scan_outcome.h"
#include "scan/walker.h"

namespace zefo {

struct ScanJobSetup {
  FileSystem* fs = nullptr;
  // The check of one file: its rows go to sink (the verdict pipeline, given the walk's memo
  // and the identity the listing told).
  std::function<void(const PoolFile& file, ResultSink* sink)> check;
  int threads = 1;
  // Lends the threads that check besides the caller's instead (threads is then not asked).
  CheckHelpers* helpers = nullptr;
  bool filter_by_extension = false;  // "Filter by Extention"
  bool identities = true;            // files reach the check with their identities (the cache uses them)
  // Whether the exclusions leave a file or folder out; none: nothing is.
  std::function<bool(const WalkItem& item)> leaves_out;
  // Asked before each entry; true ends the scan (files handed in are still checked).
  std::function<bool()> stop;
  // Every outcome but a clean file's: found, not fully scanned, excluded, ignored.
  std::function<void(const FileOutcome& outcome)> outcome;
  // One more file reached (checked or ignored).
  std::function<void()> file_reached;
  // A folder about to be entered (a target's own folder is not told).
  std::function<void(const WalkItem& folder)> entering;
  // After each entry of a walk or a count but what the exclusions leave out.
  std::function<void()> after_entry;
  // Called while the job is paused, between short waits (a window's event loop runs here).
  std::function<void()> paused;
};

class ScanJob {
 public:
  explicit ScanJob(ScanJobSetup setup);
  ~ScanJob();
  ScanJob(const ScanJob&) = delete;
  ScanJob& operator=(const ScanJob&) = delete;

  // Scans one target: a file by itself, or everything below a folder (the target itself may
  // be excluded too). Returns when every file reached is checked and its outcome told.
  void Scan(const WalkItem& target, bool is_folder);

  // Counts, before its scan, the files the walk of a folder target would reach (none of an
  // excluded one), calling counted for each. A count stopped under way, or any count after
  // SkipCount, leaves the total unknown. Returns total_known().
  bool Count(const WalkItem& target, const std::function<void()>& counted);
  // The count under way goes on to the end of its target; no other count is made until
  // ResetTotal, and the total stays unknown.
  void SkipCount() { total_known_ = false; }
  // A new total begins, known until a count is skipped or stopped.
  void ResetTotal() { total_known_ = true; }
  bool total_known() const { return total_known_; }

  // A file reached outside any walk (a process's program file or a module), counted
  // whether or not it is there to be checked.
  void Reached();
  // Checks such a file on its own (no walk memo, no filter); its outcome is told before this
  // returns.
  void Check(const WalkItem& file);

  // Ends the scan as soon as it can: the walk or the count ends before its next entry, and
  // files handed in but not yet checked are not checked. A pause ends with it.
  void Stop() { stopped_ = true; }
  bool stopped() const { return stopped_; }
  // A paused job holds its walk (and its count) before the next entry until it is resumed
  // or stopped.
  void SetPaused(bool paused) { paused_ = paused; }
  bool paused() const { return paused_; }
  // Waits while the job is paused; true once it is stopped or the setup's stop says so. The
  // walks ask it before each entry; a pass outside them (the processes) asks it itself.
  bool Halted();

  // The counts so far (read on any thread).
  ScanCounts counts() const;

 private:
  void Reach(const WalkItem& file, WalkMemo* memo);
  // An outcome known without a check, told in its place in walk order.
  void Decided(FileOutcome outcome);
  void Tell(const FileOutcome& outcome);

  const ScanJobSetup setup_;
  mutable std::mutex counts_mu_;  // guards counts_ (never held across a call out)
  ScanCounts counts_;
  std::atomic<bool> stopped_{false}, paused_{false}, total_known_{true};
  std::deque<FileOutcome> decided_;  // handed to the pool, not yet told
  std::unique_ptr<CheckPool> pool_;
};

}  // namespace zefo
