/*
 * Sends each file of a target, either a single file or a folder walk, to a CheckPool, and turns
 * what the pool returns into a FileOutcome that is counted and passed to setup_.outcome. Files
 * settled without a check (excluded, filtered by extension, unreadable folders) go into decided_
 * and through the pool as marked entries, so their outcomes come out in the same stream as checked
 * files. The walker polls Halted for pause and stop. Count walks a target only to tally files, and
 * Check sends one file and finishes the pool.
 */
#include "scan/scan_job.h"

#include <chrono>
#include <thread>

#include "detection/pipeline.h"
#include "scan/extension_filter.h"

namespace zefo {

ScanJob::ScanJob(ScanJobSetup setup) : setup_(std::move(setup)) {
  // After a stop, files already queued still pass through the pool but are no longer checked.
  CheckPool::FileCheckFn check = [this](const PoolFile& file, ResultSink* sink) {
    if (setup_.check && !stopped_) setup_.check(file, sink);
  };
  CheckPool::FileRowsFn rows = [this](const PoolFile& file, const std::vector<DetectionRecord>& given) {
    // A decided entry takes the front of decided_, which relies on the pool returning decided
    // entries in the order Decided added them.
    if (file.decided) {
      const FileOutcome o = std::move(decided_.front());
      decided_.pop_front();
      Tell(o);
      return;
    }
    WalkItem item;
    item.machine = file.path;
    item.host = file.host;
    // A checked file's outcome is worked out from the records its check produced.
    Tell(OutcomeOfRows(item, given));
  };
  // Runs the checks on the given helpers when there are any, otherwise on a pool of setup_.threads
  // threads.
  pool_ = setup_.helpers ? std::make_unique<CheckPool>(setup_.helpers, std::move(check), std::move(rows))
                         : std::make_unique<CheckPool>(setup_.threads, std::move(check), std::move(rows));
}

ScanJob::~ScanJob() = default;

ScanCounts ScanJob::counts() const {
  std::lock_guard<std::mutex> lock(counts_mu_);
  return counts_;
}

bool ScanJob::Halted() {
  // While paused, calls the paused hook and then sleeps 10 ms between tests, until resumed or
  // stopped; the result is true on either stop flag.
  while (paused_ && !stopped_) {
    if (setup_.paused) setup_.paused();
    if (paused_ && !stopped_) std::this_thread::sleep_for(std::chrono::milliseconds(10));
  }
  return stopped_ || (setup_.stop && setup_.stop());
}

void ScanJob::Tell(const FileOutcome& o) {
  std::unique_lock<std::mutex> lock(counts_mu_);
  switch (o.outcome) {
    case Outcome::kFound:
      ++counts_.found;
      break;
    case Outcome::kExcluded:
      ++counts_.excluded;
      break;
    case Outcome::kIgnored:
      ++counts_.ignored;
      break;
    case Outcome::kClean:
    case Outcome::kNotFullyScanned:
      break;
  }
  // Every object counts as a skipped or a found row, but a file counts once in not_fully_scanned
  // however many objects were skipped: two skipped objects and one found add 2, 1 and 1.
  bool skipped = false;
  for (const ObjectOutcome& object : o.objects) {
    if (object.skipped) {
      skipped = true;
      ++counts_.skipped_rows;
    } else {
      ++counts_.found_rows;
    }
  }
  if (skipped) ++counts_.not_fully_scanned;
  // Unlocked before the callback, so the callback can call counts() without deadlocking on
  // counts_mu_.
  lock.unlock();
  if (setup_.outcome) setup_.outcome(o);
}

void ScanJob::Decided(FileOutcome outcome) {
  // A decided entry carries only the path and the flag; its outcome waits in decided_.
  PoolFile f;
  f.path = outcome.file.machine;
  f.decided = true;
  decided_.push_back(std::move(outcome));
  pool_->Add(std::move(f));
}

void ScanJob::Reached() {
  {
    std::lock_guard<std::mutex> lock(counts_mu_);
    // Counts every reached file, including ones that the extension filter then ignores.
    ++counts_.scanned;
  }
  if (setup_.file_reached) setup_.file_reached();
}

void ScanJob::Check(const WalkItem& file) {
  PoolFile f;
  f.path = file.machine;
  f.host = file.host;
  pool_->Add(std::move(f));
  // Finishes the pool right after this one file, so Check handles exactly one file at a time.
  pool_->Finish();
}

void ScanJob::Reach(const WalkItem& file, WalkMemo* memo) {
  Reached();
  // A filtered file is already counted as scanned by Reached above, but is reported as ignored
  // without a check.
  if (setup_.filter_by_extension && !PassesExtensionFilter(file.machine)) {
    FileOutcome o;
    o.outcome = Outcome::kIgnored;
    o.file = file;
    Decided(std::move(o));
    return;
  }
  PoolFile f;
  f.path = file.machine;
  f.host = file.host;
  f.memo = memo;
  f.identified = file.identified;
  f.identity = file.identity;
  pool_->Add(std::move(f));
}

void ScanJob::Scan(const WalkItem& target, bool is_folder) {
  // One memo a target: what the checks ask of its drive root is asked once.
  WalkMemo memo(setup_.fs);
  const auto excluded = [this](const WalkItem& item, bool folder) {
    FileOutcome o;
    o.outcome = Outcome::kExcluded;
    o.file = item;
    o.folder = folder;
    Decided(std::move(o));
  };
  // A target that is itself left out yields a single excluded outcome, and nothing beneath it is
  // walked.
  if (setup_.leaves_out && setup_.leaves_out(target)) {
    excluded(target, is_folder);
  } else if (!is_folder) {
    Reach(target, &memo);
  } else {
    WalkCalls calls;
    calls.file = [this, &memo](const WalkItem& f) { Reach(f, &memo); };
    calls.leaves_out = setup_.leaves_out;
    // An excluded item keeps its own folder flag, so folders and files are reported apart.
    calls.excluded = [&excluded](const WalkItem& item) { excluded(item, item.folder); };
    calls.unreadable = [this](const WalkItem& folder, const Status&) {
      FileOutcome o;
      o.outcome = Outcome::kNotFullyScanned;
      o.file = folder;
      o.folder = true;
      ObjectOutcome object;
      object.skipped = true;
      object.reason = SkipReason::kUnreadable;
      // The skipped row puts the reason's name in the name column, the folder in the path column
      // and "0" as the size.
      object.row = {SkipReasonName(SkipReason::kUnreadable), folder.machine, "0"};
      object.row.status = kStatusSkipped;
      o.objects.push_back(std::move(object));
      Decided(std::move(o));
    };
    calls.stop = [this] { return Halted(); };
    calls.entering = setup_.entering;
    calls.after_entry = setup_.after_entry;
    calls.identities = setup_.identities;
    Walker walker(setup_.fs, std::move(calls));
    // The target folder itself: one that cannot be listed is not fully scanned, as below.
    walker.WalkFolder(target);
  }
  // Called on every path, so the pool finishes whether the target was excluded, a file or a walked
  // folder.
  pool_->Finish();
}

bool ScanJob::Count(const WalkItem& target, const std::function<void()>& counted) {
  // Once a walk has failed, total_known_ stays false and every later Count returns false at once.
  // A left-out target counts as known with no files.
  if (!total_known_) return false;
  if (setup_.leaves_out && setup_.leaves_out(target)) return true;
  WalkCalls calls;
  calls.identities = false;  // the count needs only the kinds
  calls.stop = [this] { return Halted(); };
  calls.leaves_out = setup_.leaves_out;
  calls.file = [&counted](const WalkItem&) {
    if (counted) counted();
  };
  calls.after_entry = setup_.after_entry;
  if (!Walker(setup_.fs, std::move(calls)).WalkFolder(target)) total_known_ = false;
  return total_known_;
}

}  // namespace zefo
