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
  std::vector<std::pair<std::string, WalkMemo*>> files;
  std::vector<DetectionRecord> rows;  // of all its files, in order
  bool done = false;
};

CheckPool::CheckPool(int threads, CheckFn check, RowsFn on_rows)
    : check_(std::move(check)), on_rows_(std::move(on_rows)), inline_(threads <= 1) {
  for (int t = 1; t < threads; ++t) workers_.emplace_back([this] { Work(); });
}

CheckPool::~CheckPool() {
  Finish();
  {
    std::lock_guard<std::mutex> lock(mu_);
    stopping_ = true;
  }
  work_ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

void CheckPool::Add(const std::string& path, WalkMemo* memo) {
  if (inline_) {
    RowList rows;
    check_(path, memo, &rows);
    if (!rows.rows.empty()) on_rows_(rows.rows);
    return;
  }
  if (!open_) open_ = std::make_unique<Chunk>();
  open_->files.emplace_back(path, memo);
  if (open_->files.size() >= kChunkFiles) Seal();
}

void CheckPool::Seal() {
  std::unique_lock<std::mutex> lock(mu_);
  chunks_.push_back(std::move(open_));
  work_ready_.notify_one();
  while (chunks_.size() - claimed_ >= kLookahead) CheckOne(lock);
  PassOnDone(lock);
  const size_t limit = (workers_.size() + 1) * kChunksPerThread;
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
  Chunk* c = chunks_[claimed_++].get();
  lock.unlock();
  RowList rows;
  for (const auto& [path, memo] : c->files) check_(path, memo, &rows);
  c->rows = std::move(rows.rows);
  lock.lock();
  c->done = true;
}

void CheckPool::PassOnDone(std::unique_lock<std::mutex>& lock) {
  while (!chunks_.empty() && chunks_.front()->done) {
    std::unique_ptr<Chunk> c = std::move(chunks_.front());
    chunks_.pop_front();
    --claimed_;
    if (c->rows.empty()) continue;
    lock.unlock();  // the rows are printed without holding up the workers
    on_rows_(c->rows);
    lock.lock();
  }
}

void CheckPool::Work() {
  std::unique_lock<std::mutex> lock(mu_);
  for (;;) {
    work_ready_.wait(lock, [this] { return stopping_ || claimed_ < chunks_.size(); });
    if (claimed_ == chunks_.size()) return;  // stopping, nothing left
    CheckNext(lock);
    if (caller_waits_) chunk_done_.notify_one();
  }
}

}  // namespace zefo
