// Processes of a Linux host from /proc: the program file is /proc/<id>/exe; two paths run
// the same image when they name the same file (device and inode).
#pragma once

#include "platform/file_system.h"
#include "platform/processes.h"

namespace zefo {

class LinuxProcesses : public Processes {
 public:
  // fs maps host paths of program files to machine paths.
  explicit LinuxProcesses(FileSystem* fs) : fs_(fs) {}

  std::vector<ProcessInfo> List() override;
  // Machine path of a process's program file; empty when it cannot be read.
  std::string ImagePath(uint32_t id);
  // From /proc/<id>/maps: the regions backed by a file, consecutive regions of one file
  // taken as one image.
  std::vector<ModuleInfo> Modules(uint32_t id) override;
  uint32_t CurrentProcessId() override;
  bool RunsImage(uint32_t id, const std::string& machine_path) override;
  bool Terminate(uint32_t id, uint32_t exit_code) override;

 private:
  FileSystem* fs_;
};

// The program images of a maps text (host paths): the files with at least one executable
// mapping, each once, with base and size of its first run of consecutive regions. Files
// mapped only for data, anonymous, special ("[heap]") and deleted mappings are left out.
std::vector<ModuleInfo> ParseMaps(const std::string& maps_text);

}  // namespace zefo
