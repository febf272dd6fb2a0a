// The process table of a Linux host from /proc. Pass 1 is the /proc listing; pass 2 probes
// every id up to the last one the kernel handed out (/proc/sys/kernel/ns_last_pid) that the
// listing did not show: an id whose /proc/<id>/status can be read although the listing left
// it out, and that leads its thread group, is hidden. Threads are stopped and continued one by
// one (tgkill); a stop of the thread group needs one continue however often it was stopped,
// as one Resume undoes every Pause. Ending a process stops it first, then kills it (a stopped
// process would leave a plain termination pending).
#pragma once

#include <functional>
#include <set>
#include <string>

#include "platform/file_system.h"
#include "platform/process_table.h"

namespace zefo {

class LinuxProcessTable : public ProcessTable {
 public:
  // The ids a listing of the process folder shows (tests give one that leaves some out).
  using Listing = std::function<std::vector<uint32_t>(const std::string& proc_root)>;
  // fs maps host paths to machine paths; proc_root is "/proc" (tests give a folder that
  // looks like it); listing defaults to reading the folder.
  explicit LinuxProcessTable(FileSystem* fs, std::string proc_root = "/proc", Listing listing = nullptr);

  std::vector<ProcessRecord> Enumerate() override;
  bool Suspend(uint32_t id, bool resume) override;
  bool Terminate(uint32_t id) override;

  // Fills what /proc/<id> tells of a process (all but id and hidden).
  void Fill(ProcessRecord* r);
  // The ids the probe found beside a listing (for tests and the benchmark).
  std::vector<uint32_t> ProbeHidden(const std::set<uint32_t>& listed);

 private:
  std::vector<uint32_t> Threads(uint32_t id);

  FileSystem* fs_;
  const std::string proc_;
  Listing listing_;
};

}  // namespace zefo
