/*
 * One worker thread takes jobs from the deque under mu_ and runs each with the lock released. It
 * wakes Drain through idle_ once the deque is empty and nothing runs. The destructor sets stop_,
 * and Run leaves only after the deque empties.
 */
#include "app/serial_queue.h"

namespace zefo {

SerialQueue::SerialQueue() : worker_([this] { Run(); }) {}

SerialQueue::~SerialQueue() {
  {
    std::lock_guard lock(mu_);
    stop_ = true;
  }
  wake_.notify_all();
  worker_.join();
}

void SerialQueue::Post(std::function<void()> job) {
  {
    std::lock_guard lock(mu_);
    jobs_.push_back(std::move(job));
  }
  wake_.notify_one();
}

void SerialQueue::Drain() {
  std::unique_lock lock(mu_);
  idle_.wait(lock, [this] { return jobs_.empty() && !busy_; });
}

size_t SerialQueue::pending() const {
  std::lock_guard lock(mu_);
  return jobs_.size() + (busy_ ? 1 : 0);
}

void SerialQueue::Run() {
  std::unique_lock lock(mu_);
  for (;;) {
    wake_.wait(lock, [this] { return stop_ || !jobs_.empty(); });
    if (jobs_.empty()) return;  // stopping with nothing left
    std::function<void()> job = std::move(jobs_.front());
    jobs_.pop_front();
    busy_ = true;
    // The lock is released while a job runs, so a Post from inside a job does not deadlock and
    // other threads can queue meanwhile.
    lock.unlock();
    job();
    lock.lock();
    busy_ = false;
    if (jobs_.empty()) idle_.notify_all();
  }
}

}  // namespace zefo
