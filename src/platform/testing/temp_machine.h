// A throw-away machine for tests: a fresh prefix folder under the host's temporary folder,
// opened as a LinuxFileSystem, removed again at the end.
#pragma once

#include <memory>
#include <string>

#include "platform/linux/linux_file_system.h"

namespace zefo {

class TempMachine {
 public:
  TempMachine();
  ~TempMachine();
  TempMachine(const TempMachine&) = delete;
  TempMachine& operator=(const TempMachine&) = delete;

  LinuxFileSystem& fs() { return *fs_; }
  const std::string& prefix() const { return prefix_; }
  // Host folder of C:\.
  std::string drive_c() const { return prefix_ + "/drive_c"; }
  // Writes a host file below drive_c (folders created), returning its machine path.
  std::string Put(const std::string& relative, const std::string& bytes);
  // Bytes of a host file below drive_c; empty when it cannot be read.
  std::string Get(const std::string& relative) const;

 private:
  std::string prefix_;
  std::unique_ptr<LinuxFileSystem> fs_;
};

}  // namespace zefo
