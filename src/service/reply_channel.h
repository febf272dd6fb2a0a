// What a client's requests share with the workers that run them: whether the client is gone,
// and how many reply bytes wait to be sent (a worker waits while they pile up).
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <mutex>

namespace zefo {

struct ReplyChannel {
  std::atomic<bool> closed{false};
  std::mutex mu;
  std::condition_variable drained;
  int64_t queued = 0;  // reply bytes handed to the loop, not yet sent
};

}  // namespace zefo
