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
#include "platform/file_system.h"

namespace zefo {

// One file handed to the pool: its path, the memo of the walk that reached it, and its
// identity when its folder's listing told it.
struct PoolFile {
  std::string path;
  std::string host;  // its host path, when the walk keeps them
  WalkMemo* memo = nullptr;
  bool identified = false;
  FileIdentity identity;
  // Not to be checked: its outcome is known already, and on_rows is told it (with no rows)
  // in its place in walk order.
  bool decided = false;
};

// Threads a pool may borrow instead of starting its own (a service's workers).
class CheckHelpers {
 public:
  virtual ~CheckHelpers() = default;
  // How many threads may help besides the caller's.
  virtual int count() const = 0;
  // Runs task on a helping thread, soon or late, or on the caller's own thread inside Run;
  // a task given after Join began may be dropped. The pool never waits for a task to start.
  virtual void Run(std::function<void()> task) = 0;
  // Returns once no task runs and none will start.
  virtual void Join() = 0;
};

class CheckPool {
 public:
  // check(file, sink) puts a file's rows into sink; on_rows(file, rows) takes them, once for
  // each file that gave rows and for each file handed in decided.
  using FileCheckFn = std::function<void(const PoolFile& file, ResultSink* sink)>;
  using FileRowsFn = std::function<void(const PoolFile& file, const std::vector<DetectionRecord>& rows)>;
  // The same by path and memo alone.
  using CheckFn = std::function<void(const std::string& path, WalkMemo* memo, ResultSink* sink)>;
  using RowsFn = std::function<void(const std::vector<DetectionRecord>& rows)>;

  CheckPool(int threads, FileCheckFn check, FileRowsFn on_rows);
  CheckPool(int threads, CheckFn check, RowsFn on_rows);
  // The caller and the threads helpers lends (each chunk of files one task of theirs).
  CheckPool(CheckHelpers* helpers, FileCheckFn check, FileRowsFn on_rows);
  ~CheckPool();  // finishes every file handed in
  CheckPool(const CheckPool&) = delete;
  CheckPool& operator=(const CheckPool&) = delete;

  // Hands in one file of the walk that owns its memo; the memo must live until Finish returns.
  void Add(PoolFile file);
  void Add(const std::string& path, WalkMemo* memo) {
    PoolFile f;
    f.path = path;
    f.memo = memo;
    Add(std::move(f));
  }
  // Waits until every file handed in is checked and its rows are passed on.
  void Finish();

 private:
  struct Chunk;
  void Seal();                                     // the open chunk goes to the workers
  void Work();                                     // a worker's loop
  void Help();                                     // a helper's task: the next waiting chunk
  void CheckOne(std::unique_lock<std::mutex>&);    // the caller checks the next waiting chunk
  void CheckNext(std::unique_lock<std::mutex>&);   // claims it, checks it outside the lock
  void PassOnDone(std::unique_lock<std::mutex>&);  // the leading finished chunks, in order

  const FileCheckFn check_;
  const FileRowsFn on_rows_;
  const bool inline_;
  CheckHelpers* const helpers_ = nullptr;
  const size_t threads_;  // the caller's and the workers' or helpers'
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
