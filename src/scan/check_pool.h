// Runs a per-file check on `threads` threads while the caller walks: the caller is one of
// them, checking chunks itself whenever enough are waiting, so that no thread sits idle and
// none waits on another but at the end. Files are handed in walk order in chunks; each
// file's rows come back, in the same order, through on_rows on the caller's thread. With one
// thread the check runs in the caller, file by file.
#pragma once

#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/walk_memo.h"
#include "detection/detection_record.h"

namespace zefo {

class CheckPool {
 public:
  // check(path, memo, sink) puts a file's rows into sink; on_rows(rows) takes them.
  using CheckFn = std::function<void(const std::string& path, WalkMemo* memo, ResultSink* sink)>;
  using RowsFn = std::function<void(const std::vector<DetectionRecord>& rows)>;

  CheckPool(int threads, CheckFn check, RowsFn on_rows);
  ~CheckPool();  // finishes every file handed in
  CheckPool(const CheckPool&) = delete;
  CheckPool& operator=(const CheckPool&) = delete;

  // Hands in one file of the walk that owns memo; memo must live until Finish returns.
  void Add(const std::string& path, WalkMemo* memo);
  // Waits until every file handed in is checked and its rows are passed on.
  void Finish();

 private:
  struct Chunk;
  void Seal();                                     // the open chunk goes to the workers
  void Work();                                     // a worker's loop
  void CheckOne(std::unique_lock<std::mutex>&);    // the caller checks the next waiting chunk
  void CheckNext(std::unique_lock<std::mutex>&);   // claims it, checks it outside the lock
  void PassOnDone(std::unique_lock<std::mutex>&);  // the leading finished chunks, in order

  const CheckFn check_;
  const RowsFn on_rows_;
  const bool inline_;
  std::unique_ptr<Chunk> open_;  // being filled by the caller
  std::mutex mu_;
  std::condition_variable work_ready_, chunk_done_;
  std::deque<std::unique_ptr<Chunk>> chunks_;  // handed in, in walk order
  size_t claimed_ = 0;                         // chunks_[0, claimed_) are taken by workers
  bool stopping_ = false;
  bool caller_waits_ = false;  // the caller sleeps until the first chunk is done
  std::vector<std::thread> workers_;
};

}  // namespace zefo
