// The service's workers: a fixed number of threads, a bounded queue of requests, and task
// groups through which one request spreads its work over every worker (MULTISCAN) without
// ever waiting on a worker that waits itself.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstddef>
#include <deque>
#include <functional>
#include <memory>
#include <mutex>
#include <thread>
#include <vector>

namespace zefo {

class WorkPool {
 public:
  using Task = std::function<void()>;

  WorkPool(int threads, size_t max_queue);
  ~WorkPool();  // finishes the running tasks, drops the queued ones
  WorkPool(const WorkPool&) = delete;
  WorkPool& operator=(const WorkPool&) = delete;

  // Queues a request's task; false (and the task not taken) when max_queue are waiting.
  bool TrySubmit(Task task);

  // The tasks of one request, run by idle workers or by the request's own thread. Wait runs
  // what no worker has taken and returns once every task has run. Run makes the caller run
  // tasks itself while many of its tasks wait, so a group's waiting work stays bounded.
  class Group {
   public:
    explicit Group(WorkPool* pool) : pool_(pool) {}
    ~Group() { Wait(); }
    void Run(Task task);
    void Wait();

   private:
    friend class WorkPool;
    bool RunOneOfMine();  // false when none of its tasks waits
    WorkPool* pool_;
    size_t pending_ = 0;  // queued or running, under the pool's lock
    std::condition_variable done_;
  };

  int threads() const { return static_cast<int>(workers_.size()); }
  int busy() const { return busy_.load(); }
  size_t queued() const;

 private:
  struct GroupTask {
    Group* group;
    Task task;
  };
  void Work();
  void RunGroupTask(GroupTask t, std::unique_lock<std::mutex>& lock);

  const size_t max_queue_;
  mutable std::mutex mu_;
  std::condition_variable ready_;
  std::deque<Task> queue_;              // requests, in order
  std::deque<GroupTask> group_tasks_;   // the groups' tasks, taken before new requests
  bool stopping_ = false;
  std::atomic<int> busy_{0};
  std::vector<std::thread> workers_;
};

}  // namespace zefo
