/*
 * Checks that the pool hands rows back in walk order with one, two and four threads and with lent
 * helper threads, that it does so on the caller's thread, and that each file's memo reaches its
 * check. A shared check gives a row to every third numbered file and delays every seventh, so
 * chunks finish out of order. LentThread is a CheckHelpers that either runs tasks on one thread of
 * its own or never runs them.
 */
#include "scan/check_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <condition_variable>
#include <deque>
#include <functional>
#include <mutex>
#include <set>
#include <thread>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// Every file whose number is divisible by 3 gets a row; some files take longer than others.
void Check(const std::string& path, WalkMemo*, ResultSink* sink) {
  const int n = std::stoi(path);
  // The delay makes some chunks slower, so that later ones can finish first, which is what the
  // order checks need.
  if (n % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
  // Every third file gives one row, whose path is the file's number.
  if (n % 3 == 0) sink->AddDetectionRow({"Found", path, "1"}, 0);
}

TEST(CheckPoolTest, RowsComeBackInWalkOrderOnEveryThreadCount) {
  for (int threads : {1, 2, 4}) {
    std::vector<std::string> printed;
    std::set<std::thread::id> checkers;
    std::mutex mu;
    {
      CheckPool pool(
          threads,
          [&](const std::string& path, WalkMemo* memo, ResultSink* sink) {
            {
              std::lock_guard<std::mutex> lock(mu);
              checkers.insert(std::this_thread::get_id());
            }
            Check(path, memo, sink);
          },
          [&](const std::vector<DetectionRecord>& rows) {
            for (const DetectionRecord& r : rows) printed.push_back(r.path);
          });
      // Two walks; the first is finished before the second starts, the second by the end.
      for (int n = 0; n < 1000; ++n) pool.Add(std::to_string(n), nullptr);
      pool.Finish();
      // The first walk, 0 to 999, holds 334 multiples of 3 (0, 3, …, 999), all passed on by
      // Finish.
      EXPECT_EQ(printed.size(), 334u) << threads;
      // These files are left to the destructor, which finishes them.
      for (int n = 1000; n < 2500; ++n) pool.Add(std::to_string(n), nullptr);
    }
    std::vector<std::string> expected;
    for (int n = 0; n < 2500; n += 3) expected.push_back(std::to_string(n));
    // In all, 0 to 2499 give 834 rows, in increasing order.
    EXPECT_EQ(printed, expected) << threads;
    if (threads > 1) {
      // With more than one thread, at least two thread ids must have run checks.
      EXPECT_GE(checkers.size(), 2u) << "the work is shared";
    }
  }
}

TEST(CheckPoolTest, RowsArePassedOnByTheCallersThread) {
  const std::thread::id caller = std::this_thread::get_id();
  size_t rows = 0;
  CheckPool pool(2, Check, [&](const std::vector<DetectionRecord>& r) {
    EXPECT_EQ(std::this_thread::get_id(), caller);
    rows += r.size();
  });
  for (int n = 0; n < 300; ++n) pool.Add(std::to_string(n), nullptr);
  pool.Finish();
  // The numbers 0 to 299 hold 100 multiples of 3.
  EXPECT_EQ(rows, 100u);
}

TEST(CheckPoolTest, TheMemoOfTheWalkReachesTheCheck) {
  FakeFileSystem fs;
  WalkMemo first(&fs), second(&fs);
  std::mutex mu;
  std::vector<std::pair<int, WalkMemo*>> seen;
  CheckPool pool(2, [&](const std::string& path, WalkMemo* memo, ResultSink*) {
    std::lock_guard<std::mutex> lock(mu);
    seen.emplace_back(std::stoi(path), memo);
  }, [](const std::vector<DetectionRecord>&) {});
  // The first 100 files carry &first and the rest &second, whichever thread checks them.
  for (int n = 0; n < 200; ++n) pool.Add(std::to_string(n), n < 100 ? &first : &second);
  pool.Finish();
  ASSERT_EQ(seen.size(), 200u);
  for (const auto& [n, memo] : seen) EXPECT_EQ(memo, n < 100 ? &first : &second) << n;
}

// Lends one thread of its own, or none that ever starts a task (every task is dropped at Join).
class LentThread : public CheckHelpers {
 public:
  explicit LentThread(bool runs) : runs_(runs) {
    // Without a thread, Run only queues tasks and Join drops them unrun.
    if (runs_) thread_ = std::thread([this] { Loop(); });
  }
  ~LentThread() override { Join(); }
  int count() const override { return 1; }
  void Run(std::function<void()> task) override {
    std::lock_guard<std::mutex> lock(mu_);
    ++given;
    tasks_.push_back(std::move(task));
    ready_.notify_one();
  }
  void Join() override {
    {
      std::lock_guard<std::mutex> lock(mu_);
      closed_ = true;
      ready_.notify_one();
    }
    if (thread_.joinable()) thread_.join();
    // Tasks still queued, which is all of them when no thread runs, are dropped here.
    tasks_.clear();
  }
  int given = 0;  // tasks offered

 private:
  void Loop() {
    std::unique_lock<std::mutex> lock(mu_);
    for (;;) {
      ready_.wait(lock, [this] { return closed_ || !tasks_.empty(); });
      // After Join closes it, the loop still drains queued tasks and returns only once the queue
      // is empty.
      if (tasks_.empty()) return;
      std::function<void()> task = std::move(tasks_.front());
      tasks_.pop_front();
      lock.unlock();
      task();
      lock.lock();
    }
  }
  const bool runs_;
  std::mutex mu_;
  std::condition_variable ready_;
  std::deque<std::function<void()>> tasks_;
  bool closed_ = false;
  std::thread thread_;
};

TEST(CheckPoolTest, LentThreadsShareTheWorkAndAreNeverWaitedFor) {
  for (bool runs : {true, false}) {
    LentThread lent(runs);
    std::vector<std::string> printed;
    std::set<std::thread::id> checkers;
    std::mutex mu;
    {
      CheckPool pool(
          &lent,
          [&](const PoolFile& f, ResultSink* sink) {
            {
              std::lock_guard<std::mutex> lock(mu);
              checkers.insert(std::this_thread::get_id());
            }
            Check(f.path, f.memo, sink);
          },
          [&](const PoolFile&, const std::vector<DetectionRecord>& rows) {
            for (const DetectionRecord& r : rows) printed.push_back(r.path);
          });
      for (int n = 0; n < 3000; ++n) pool.Add(std::to_string(n), nullptr);
    }
    std::vector<std::string> expected;
    for (int n = 0; n < 3000; n += 3) expected.push_back(std::to_string(n));
    EXPECT_EQ(printed, expected) << runs;
    // 3000 files make 46 full chunks of 64 plus one of 56 sealed by Finish, so 47 tasks are
    // offered.
    EXPECT_GT(lent.given, 0) << "each chunk is offered";
    // With a running lent thread the test expects it as a second checker; when no task runs, the
    // caller checks everything alone.
    EXPECT_EQ(checkers.size(), runs ? 2u : 1u) << runs;
  }
}

}  // namespace
}  // namespace zefo
