/*
 * Builds the STATS text from the pool and client figures plus the resident memory read from
 * /proc/self/statm.
 */
#include "service/service_stats.h"

#include <unistd.h>

#include <cstdio>
#include <fstream>

namespace zefo {
namespace {

double ResidentMiB() {
  std::ifstream statm("/proc/self/statm");
  long pages = 0, resident = 0;
  // The second field is resident pages: 2560 pages of 4096 bytes give 10 MiB; an unreadable file
  // leaves 0.
  statm >> pages >> resident;
  return static_cast<double>(resident) * sysconf(_SC_PAGESIZE) / (1024.0 * 1024.0);
}

}  // namespace

std::string StatsReply(const ServiceFigures& f) {
  const double resident = ResidentMiB();
  char text[512];
  // Idle threads are threads minus busy; the resident figure fills both pools_used and
  // pools_total.
  std::snprintf(text, sizeof(text),
                "POOLS: 1\n\nSTATE: VALID PRIMARY\nTHREADS: live %d  idle %d max %d idle-timeout %d\n"
                "QUEUE: %zu items\n\tCLIENTS %zu\n\tPARKED %zu\n\tUPTIME %.0f\n\n"
                "MEMSTATS: heap N/A mmap N/A used N/A free N/A releasable N/A pools 1 pools_used %.3fM "
                "pools_total %.3fM\nEND",
                f.busy_threads, f.threads - f.busy_threads, f.threads, f.idle_timeout, f.queued, f.clients, f.parked,
                f.uptime_seconds, resident, resident);
  return text;
}

}  // namespace zefo
