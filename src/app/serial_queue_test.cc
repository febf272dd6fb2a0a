#include "app/serial_queue.h"

#include <gtest/gtest.h>

#include <atomic>
#include <chrono>
#include <future>

namespace zefo {
namespace {

TEST(SerialQueue, JobsPostedWhileBusyAllRunInOrder) {
  std::vector<int> ran;
  std::promise<void> release;
  std::shared_future<void> released = release.get_future().share();
  {
    SerialQueue q;
    q.Post([released] { released.wait(); });  // a long check holds the worker
    for (int i = 0; i < 100; ++i) q.Post([&ran, i] { ran.push_back(i); });
    EXPECT_GE(q.pending(), 100u);
    release.set_value();
    q.Drain();
    EXPECT_EQ(ran.size(), 100u);
    for (int i = 0; i < 100; ++i) q.Post([&ran, i] { ran.push_back(100 + i); });
  }  // the destructor runs what is left
  ASSERT_EQ(ran.size(), 200u);
  for (int i = 0; i < 200; ++i) EXPECT_EQ(ran[i], i);
}

}  // namespace
}  // namespace zefo
