// The STATS reply: the pool's threads and queue, the clients, the uptime and the memory, in
// the layout clamd's clients read.
#pragma once

#include <cstddef>
#include <string>

namespace zefo {

struct ServiceFigures {
  int busy_threads = 0, threads = 0;
  int idle_timeout = 0;  // seconds
  size_t queued = 0;     // requests waiting in the pool's queue
  size_t clients = 0, parked = 0;
  double uptime_seconds = 0;
};

// The reply, with the process's resident memory read now.
std::string StatsReply(const ServiceFigures& figures);

}  // namespace zefo
