/*
 * Runs a per-file check callback either on the caller's thread (threads of one or fewer) or on a
 * pool of workers, and hands on the resulting rows in the order the files were added. Add gathers
 * files into chunks of kChunkFiles; Seal queues a full chunk, wakes one worker and may block the
 * caller until the queue has room. Workers claim queued chunks in order through claimed_, check
 * them without the lock, then store the rows and mark the chunk done. Only the adding thread
 * passes done chunks to on_rows_, and only from the front of the queue, so output order matches
 * add order even when workers finish out of order.
 */
#include "cli/check_pool.h"

namespace zefo {
namespace {

constexpr size_t kChunkFiles = 64;
constexpr size_t kChunksPerThread = 8;  // how far the walk may run ahead of the checks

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
  if (inline_) return;
  for (int t = 0; t < threads; ++t) workers_.emplace_back([this] { Work(); });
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
  PassOnDone(lock);
  // Holds back the walk once threads times kChunksPerThread chunks are queued (4 threads: 32),
  // unless the oldest chunk is done and can be passed on.
  chunk_done_.wait(lock, [this] { return chunks_.size() < workers_.size() * kChunksPerThread || chunks_.front()->done; });
  PassOnDone(lock);
}

void CheckPool::Finish() {
  if (inline_) return;
  if (open_ && !open_->files.empty()) Seal();
  std::unique_lock<std::mutex> lock(mu_);
  while (!chunks_.empty()) {
    chunk_done_.wait(lock, [this] { return chunks_.front()->done; });
    PassOnDone(lock);
  }
}

void CheckPool::PassOnDone(std::unique_lock<std::mutex>& lock) {
  while (!chunks_.empty() && chunks_.front()->done) {
    std::unique_ptr<Chunk> c = std::move(chunks_.front());
    chunks_.pop_front();
    // claimed_ is an index into chunks_, so removing the front chunk must lower it by one to keep
    // it pointing at the first unclaimed chunk.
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
    // Reached on wake-up; if every queued chunk is claimed, the wake came from stopping_, and the
    // destructor has already run Finish, so nothing is left to do.
    if (claimed_ == chunks_.size()) return;  // stopping, nothing left
    Chunk* c = chunks_[claimed_++].get();
    lock.unlock();
    RowList rows;
    for (const auto& [path, memo] : c->files) check_(path, memo, &rows);
    lock.lock();
    c->rows = std::move(rows.rows);
    c->done = true;
    chunk_done_.notify_all();
  }
}

}  // namespace zefo
