/*
 * Checks that a full request queue refuses, that requests spreading work over busy workers finish,
 * and that idle workers share one group's tasks.
 */
#include "service/work_pool.h"

#include <atomic>
#include <chrono>
#include <future>
#include <set>
#include <thread>

#include <gtest/gtest.h>

namespace zefo {
namespace {

TEST(WorkPool, QueueIsBounded) {
  WorkPool pool(1, 2);
  std::promise<void> release;
  std::shared_future<void> gate = release.get_future().share();
  std::atomic<int> ran{0};
  ASSERT_TRUE(pool.TrySubmit([gate, &ran] { gate.wait(); ++ran; }));
  while (pool.busy() == 0) std::this_thread::yield();
  EXPECT_TRUE(pool.TrySubmit([&ran] { ++ran; }));
  EXPECT_TRUE(pool.TrySubmit([&ran] { ++ran; }));
  EXPECT_FALSE(pool.TrySubmit([&ran] { ++ran; }));  // two wait already
  release.set_value();
  while (ran < 3) std::this_thread::yield();
}

// Every worker runs a request that spreads its own work: none waits on another.
TEST(WorkPool, GroupsOfBusyWorkersNeverDeadlock) {
  WorkPool pool(3, 10);
  std::atomic<int> done{0}, tasks{0};
  std::mutex mu;
  std::set<std::thread::id> threads;
  for (int r = 0; r < 3; ++r) {
    ASSERT_TRUE(pool.TrySubmit([&] {
      WorkPool::Group group(&pool);
      // 200 tasks is past the Run limit of 16 for three workers, so each request thread also runs
      // its own tasks.
      for (int i = 0; i < 200; ++i) {
        group.Run([&] {
          ++tasks;
          std::lock_guard lock(mu);
          threads.insert(std::this_thread::get_id());
        });
      }
      group.Wait();
      ++done;
    }));
  }
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::seconds(20);
  while (done < 3 && std::chrono::steady_clock::now() < deadline) std::this_thread::sleep_for(std::chrono::milliseconds(1));
  EXPECT_EQ(done, 3);
  EXPECT_EQ(tasks, 600);
}

TEST(WorkPool, IdleWorkersTakeAGroupsTasks) {
  WorkPool pool(4, 10);
  std::mutex mu;
  std::set<std::thread::id> threads;
  {
    WorkPool::Group group(&pool);
    for (int i = 0; i < 64; ++i) {
      group.Run([&] {
        // The sleep keeps tasks queued long enough for other workers to take some.
        std::this_thread::sleep_for(std::chrono::milliseconds(2));
        std::lock_guard lock(mu);
        threads.insert(std::this_thread::get_id());
      });
    }
    group.Wait();
  }
  EXPECT_GT(threads.size(), 1u);
}

}  // namespace
}  // namespace zefo
