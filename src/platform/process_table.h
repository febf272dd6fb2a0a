// The process manager's view of the machine's processes: every process with its ids, thread
// and handle counts, image, image size and the three flags that point at trouble — Hidden
// (it answers a direct probe but is missing from the system's list, as a process hidden by a
// rootkit is), In Debug (a debugger is attached) and Locked (reading it failed) — and thread-
// wise suspend and resume with a suspend count, and termination.
//
// Implementations are thread-safe; failures never stop an enumeration, they leave fields
// empty and set Locked.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zefo {

struct ProcessRecord {
  uint32_t id = 0;
  uint32_t parent = 0;
  uint32_t threads = 0;     // 0 for hidden processes
  int32_t handles = 0;      // open handles (descriptors)
  int64_t image_size = 0;   // bytes of the image's mappings; 0 when unknown
  bool in_debug = false;
  bool locked = false;
  bool hidden = false;
  std::string name;         // the image file's name ("bash", "notepad.exe"); else the kernel's name
  std::string path;         // machine path of the image; empty when unreadable
  bool kernel_thread = false;  // a thread of the kernel's own, with no program image
};

class ProcessTable {
 public:
  virtual ~ProcessTable() = default;
  // The system's list first, in its order, then the hidden ones.
  virtual std::vector<ProcessRecord> Enumerate() = 0;
  // Suspends (resume false) or resumes every thread of a process; true when at least one
  // thread was found and every one was handled. Suspensions are counted: a process
  // suspended twice runs again after one resume.
  virtual bool Suspend(uint32_t id, bool resume) = 0;
  // Suspends, then ends the process; true when it was ended.
  virtual bool Terminate(uint32_t id) = 0;
};

}  // namespace zefo
