/*
 * Checks files on several threads in chunks of 64 while keeping their rows in walk order. The
 * caller fills an open chunk and seals it into a deque. Worker threads or borrowed helper tasks
 * claim the next unclaimed chunk by index, check it outside the lock and mark it done, and the
 * caller checks chunks itself whenever four are waiting. Only the caller passes rows on, popping
 * finished chunks from the front so that a later chunk never overtakes an earlier one.
 */
#include "scan/check_pool.h"

namespace zefo {
namespace {

constexpr size_t kChunkFiles = 64;
constexpr size_t kLookahead = 4;        // waiting chunks the caller leaves to the workers
constexpr size_t kChunksPerThread = 8;  // how far checked chunks may run ahead of the first

// Collects the rows of one file.
class RowList : public ResultSink {
 public:
  void AddDetectionRow(const DetectionRecord& row, int) override { rows.push_back(row); }
  std::vector<DetectionRecord> rows;
};

}  // namespace

struct CheckPool::Chunk {
  std::vector<PoolFile> files;
  std::vector<std::vector<DetectionRecord>> rows;  // of each file, in order
  bool done = false;
};

// With one thread or fewer the check runs inline in Add; otherwise threads - 1 workers start, and
// the caller is the last thread.
CheckPool::CheckPool(int threads, FileCheckFn check, FileRowsFn on_rows)
    : check_(std::move(check)),
      on_rows_(std::move(on_rows)),
      inline_(threads <= 1),
      threads_(static_cast<size_t>(threads < 1 ? 1 : threads)) {
  for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

// With n helpers the pool counts n + 1 threads; with no helpers it checks inline.
CheckPool::CheckPool(CheckHelpers* helpers, FileCheckFn check, FileRowsFn on_rows)
    : check_(std::move(check)),
      on_rows_(std::move(on_rows)),
      inline_(helpers->count() < 1),
      helpers_(helpers),
      threads_(static_cast<size_t>(helpers->count() < 1 ? 1 : helpers->count() + 1)) {}

CheckPool::CheckPool(int threads, CheckFn check, RowsFn on_rows)
    : CheckPool(
          threads, [check = std::move(check)](const PoolFile& f, ResultSink* sink) { check(f.path, f.memo, sink); },
          [on_rows = std::move(on_rows)](const PoolFile&, const std::vector<DetectionRecord>& rows) { on_rows(rows); }) {}

CheckPool::~CheckPool() {
  // Finish runs first, so the workers are told to stop only once no chunk remains.
  Finish();
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
  if (helpers_) helpers_->Join();
}

void CheckPool::Add(PoolFile file) {
  if (inline_) {
    RowList rows;
    if (!file.decided) check_(file, &rows);
    // A decided file is passed on with no rows; a checked file that gave no rows is not passed on.
    if (file.decided || !rows.rows.empty()) on_rows_(file, rows.rows);
    return;
  }
  if (!open_) open_ = std::make_unique<Chunk>();
  open_->files.push_back(std::move(file));
  if (open_->files.size() >= kChunkFiles) Seal();
}

void CheckPool::Seal() {
  std::unique_lock<std::mutex> lock(mu_);
  chunks_.push_back(std::move(open_));
  if (helpers_) {
    // Run may call Help on this very thread, and Help takes mu_, so the lock must be released
    // first.
    lock.unlock();  // the task may run here and now
    helpers_->Run([this] { Help(); });
    lock.lock();
  } else {
    work_ready_.notify_one();
  }
  while (chunks_.size() - claimed_ >= kLookahead) CheckOne(lock);
  PassOnDone(lock);
  // With 4 threads, at most 32 chunks (2048 files) may wait; beyond that the caller sleeps until
  // the first chunk is done.
  const size_t limit = threads_ * kChunksPerThread;
  while (chunks_.size() >= limit) {  // a slow first chunk: the rest wait with their rows
    caller_waits_ = true;
    chunk_done_.wait(lock, [this] { return chunks_.front()->done; });
    caller_waits_ = false;
    PassOnDone(lock);
  }
}

void CheckPool::Finish() {
  if (inline_) return;
  if (open_ && !open_->files.empty()) Seal();
  std::unique_lock<std::mutex> lock(mu_);
  while (claimed_ < chunks_.size()) CheckOne(lock);
  while (!chunks_.empty()) {
    caller_waits_ = true;
    chunk_done_.wait(lock, [this] { return chunks_.front()->done; });
    caller_waits_ = false;
    PassOnDone(lock);
  }
}

void CheckPool::CheckOne(std::unique_lock<std::mutex>& lock) {
  CheckNext(lock);
  PassOnDone(lock);
}

void CheckPool::CheckNext(std::unique_lock<std::mutex>& lock) {
  // The claim is made under the lock; the rows are written outside it and published by done, which
  // PassOnDone reads under the lock.
  Chunk* c = chunks_[claimed_++].get();
  lock.unlock();
  std::vector<std::vector<DetectionRecord>> rows(c->files.size());
  for (size_t i = 0; i < c->files.size(); ++i) {
    RowList file_rows;
    if (!c->files[i].decided) check_(c->files[i], &file_rows);
    rows[i] = std::move(file_rows.rows);
  }
  c->rows = std::move(rows);
  lock.lock();
  c->done = true;
}

void CheckPool::PassOnDone(std::unique_lock<std::mutex>& lock) {
  while (!chunks_.empty() && chunks_.front()->done) {
    std::unique_ptr<Chunk> c = std::move(chunks_.front());
    chunks_.pop_front();
    --claimed_;
    bool any = false;
    // A chunk with nothing to pass on is dropped without releasing the lock.
    for (size_t i = 0; i < c->rows.size(); ++i) any = any || c->files[i].decided || !c->rows[i].empty();
    if (!any) continue;
    lock.unlock();  // the rows are printed without holding up the workers
    for (size_t i = 0; i < c->rows.size(); ++i) {
      if (c->files[i].decided || !c->rows[i].empty()) on_rows_(c->files[i], c->rows[i]);
    }
    lock.lock();
  }
}

void CheckPool::Help() {
  std::unique_lock<std::mutex> lock(mu_);
  // One task is offered for each sealed chunk, and it may run after the caller has already claimed
  // them all.
  if (claimed_ == chunks_.size()) return;  // the caller took it
  CheckNext(lock);
  if (caller_waits_) chunk_done_.notify_one();
}

void CheckPool::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || claimed_ < chunks_.size(); });
    // Reaching this point with nothing unclaimed means stopping_ is set; while chunks remain
    // unclaimed, a worker keeps checking them even when stopping.
    if (claimed_ == chunks_.size()) return;  // stopping, nothing left
    CheckNext(lock);
    if (caller_waits_) chunk_done_.notify_one();
  }
}

}  // namespace zefo
