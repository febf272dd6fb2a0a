// The Process Scan's pass: the program file of every running process and every image mapped
// into it go to the progress's check, the total known before the first check. Every running
// instance of the Windows script host (the Windows folder's System32\wscript.exe) is ended
// instead of checked. Stop (the progress's Running) ends the pass after the current file.
#pragma once

#include <string>

#include "platform/file_system.h"
#include "platform/processes.h"
#include "scan/process_scan.h"

namespace zefo {

struct MemoryScanEnvironment {
  Processes* processes = nullptr;
  FileSystem* fs = nullptr;
};

class MemoryScan : public ProcessScan {
 public:
  explicit MemoryScan(MemoryScanEnvironment env) : env_(std::move(env)) {}
  void ScanProcesses(bool with_modules, ScanProgress& progress) override;
  // The module pass of one process; false once the progress says stop.
  bool ScanProcessModules(uint32_t process_id, ScanProgress& progress);

 private:
  MemoryScanEnvironment env_;
};

}  // namespace zefo
