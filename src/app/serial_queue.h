// A queue of jobs run one after another, in arrival order, on one worker thread of its own:
// real-time folder checks that arrive while a scan runs wait here instead of being lost.
#pragma once

#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <thread>

namespace zefo {

class SerialQueue {
 public:
  SerialQueue();
  // Runs what is queued, then stops the worker.
  ~SerialQueue();
  SerialQueue(const SerialQueue&) = delete;
  SerialQueue& operator=(const SerialQueue&) = delete;

  void Post(std::function<void()> job);
  // Blocks until every job posted before the call has run.
  void Drain();
  size_t pending() const;

 private:
  void Run();

  mutable std::mutex mu_;
  std::condition_variable wake_, idle_;
  std::deque<std::function<void()>> jobs_;
  bool busy_ = false;
  bool stop_ = false;
  std::thread worker_;
};

}  // namespace zefo
