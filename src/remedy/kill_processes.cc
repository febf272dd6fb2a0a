/*
 * Ends each listed process, except this program's own, whose image is the file at path, and counts
 * only the terminations that succeed.
 */
#include "remedy/kill_processes.h"

namespace zefo {

int KillProcessesByName(Processes& processes, const std::string& path) {
  const uint32_t self = processes.CurrentProcessId();
  int ended = 0;
  for (const ProcessInfo& p : processes.List()) {
    if (p.id == self || !processes.RunsImage(p.id, path)) continue;
    if (processes.Terminate(p.id, 0)) ++ended;
  }
  return ended;
}

}  // namespace zefo
