// The one scan of every door: targets, the one walker, the exclusions and the extension
// filter, the check pool, typed outcomes and counters. The doors only render it: the
// command line prints lines, the service sends replies. Outcomes reach the door on the
// thread that runs the job, in walk order whatever the thread count.
#pragma once

#include <atomic>
#include <deque>
#include <functional>
#include <memory>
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

  // The counts so far (read on the job's thread, or after Scan returns).
  const ScanCounts& counts() const { return counts_; }

 private:
  void Reach(const WalkItem& file, WalkMemo* memo);
  // An outcome known without a check, told in its place in walk order.
  void Decided(FileOutcome outcome);
  void Tell(const FileOutcome& outcome);

  const ScanJobSetup setup_;
  ScanCounts counts_;
  std::deque<FileOutcome> decided_;  // handed to the pool, not yet told
  std::unique_ptr<CheckPool> pool_;
};

}  // namespace zefo
