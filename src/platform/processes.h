// The process half of the platform layer: the running processes and ending them.
// Implementations are thread-safe; every failure is silent (empty list, false).
#pragma once

#include <cstdint>
#include <string>
#include <vector>

namespace zefo {

struct ProcessInfo {
  uint32_t id = 0;
  std::string image_path;  // machine path of the program file; empty when it cannot be read
};

// One image (program or library) mapped into a process.
struct ModuleInfo {
  uint64_t base = 0;  // where its first mapping starts
  uint64_t size = 0;  // bytes of its consecutive mappings
  std::string path;   // machine path of the file
};

class Processes {
 public:
  virtual ~Processes() = default;
  virtual std::vector<ProcessInfo> List() = 0;
  // The images mapped into a process, each file once, in address order; empty when the
  // process cannot be read.
  virtual std::vector<ModuleInfo> Modules(uint32_t id) = 0;
  // The id of this program's own process.
  virtual uint32_t CurrentProcessId() = 0;
  // True when the process runs the file at this machine path: the very same file, whatever
  // path (letter case, short names, links) names it.
  virtual bool RunsImage(uint32_t id, const std::string& machine_path) = 0;
  // Ends the process at once with the exit code.
  virtual bool Terminate(uint32_t id, uint32_t exit_code) = 0;
};

}  // namespace zefo
