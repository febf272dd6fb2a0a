#include "scan/check_pool.h"

#include <gtest/gtest.h>

#include <chrono>
#include <mutex>
#include <set>
#include <thread>

#include "platform/fake/fake_file_system.h"

namespace zefo {
namespace {

// Every file whose number is divisible by 3 gets a row; some files take longer than others.
void Check(const std::string& path, WalkMemo*, ResultSink* sink) {
  const int n = std::stoi(path);
  if (n % 7 == 0) std::this_thread::sleep_for(std::chrono::microseconds(200));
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
      EXPECT_EQ(printed.size(), 334u) << threads;
      for (int n = 1000; n < 2500; ++n) pool.Add(std::to_string(n), nullptr);
    }
    std::vector<std::string> expected;
    for (int n = 0; n < 2500; n += 3) expected.push_back(std::to_string(n));
    EXPECT_EQ(printed, expected) << threads;
    if (threads > 1) {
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
  for (int n = 0; n < 200; ++n) pool.Add(std::to_string(n), n < 100 ? &first : &second);
  pool.Finish();
  ASSERT_EQ(seen.size(), 200u);
  for (const auto& [n, memo] : seen) EXPECT_EQ(memo, n < 100 ? &first : &second) << n;
}

}  // namespace
}  // namespace zefo
