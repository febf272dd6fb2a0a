/*
 * Threads take tasks from two queues under one mutex, always group tasks before requests, so a
 * worker blocked in a group gets help. A group counts its queued and running tasks in pending_.
 * Its own thread runs any of them still queued, so waiting never needs a free worker.
 */
#include "service/work_pool.h"

namespace zefo {

WorkPool::WorkPool(int threads, size_t max_queue) : max_queue_(max_queue) {
  for (int i = 0; i < threads; ++i) workers_.emplace_back([this] { Work(); });
}

WorkPool::~WorkPool() {
  {
    std::lock_guard lock(mu_);
    stopping_ = true;
    // Only requests are dropped. Work drains group tasks before it looks at stopping_, so a group
    // still waiting gets its tasks run.
    queue_.clear();
  }
  ready_.notify_all();
  for (std::thread& t : workers_) t.join();
}

bool WorkPool::TrySubmit(Task task) {
  {
    std::lock_guard lock(mu_);
    if (stopping_ || queue_.size() >= max_queue_) return false;
    queue_.push_back(std::move(task));
  }
  ready_.notify_one();
  return true;
}

size_t WorkPool::queued() const {
  std::lock_guard lock(mu_);
  return queue_.size();
}

void WorkPool::Work() {
  std::unique_lock lock(mu_);
  for (;;) {
    ready_.wait(lock, [this] { return stopping_ || !group_tasks_.empty() || !queue_.empty(); });
    if (!group_tasks_.empty()) {
      GroupTask t = std::move(group_tasks_.front());
      group_tasks_.pop_front();
      RunGroupTask(std::move(t), lock);
      continue;
    }
    if (stopping_) return;
    Task task = std::move(queue_.front());
    queue_.pop_front();
    ++busy_;
    lock.unlock();
    task();
    // The task is destroyed before relocking, so its captures are released outside the lock.
    task = nullptr;
    lock.lock();
    --busy_;
  }
}

void WorkPool::RunGroupTask(GroupTask t, std::unique_lock<std::mutex>& lock) {
  lock.unlock();
  t.task();
  t.task = nullptr;
  lock.lock();
  if (--t.group->pending_ == 0) t.group->done_.notify_all();
}

void WorkPool::Group::Run(Task task) {
  std::unique_lock lock(pool_->mu_);
  // Many of this group's tasks wait: run one here first.
  while (pending_ >= 4 * pool_->workers_.size() + 4 && RunOneOfMine()) {
  }
  ++pending_;
  pool_->group_tasks_.push_back({this, std::move(task)});
  lock.unlock();
  pool_->ready_.notify_one();
}

bool WorkPool::Group::RunOneOfMine() {
  auto& tasks = pool_->group_tasks_;
  for (auto it = tasks.begin(); it != tasks.end(); ++it) {
    if (it->group != this) continue;
    GroupTask t = std::move(*it);
    tasks.erase(it);
    // adopt_lock lets RunGroupTask unlock and relock the mutex the caller holds; release hands it
    // back still locked.
    std::unique_lock<std::mutex> lock(pool_->mu_, std::adopt_lock);
    pool_->RunGroupTask(std::move(t), lock);
    lock.release();
    return true;
  }
  return false;
}

void WorkPool::Group::Wait() {
  std::unique_lock lock(pool_->mu_);
  while (pending_ > 0) {
    // Once none of its tasks waits, the rest are running on workers.
    if (!RunOneOfMine()) done_.wait(lock, [this] { return pending_ == 0; });
  }
}

}  // namespace zefo
