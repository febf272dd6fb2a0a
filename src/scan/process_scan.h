// The Process Scan's seam: the pass over the running processes and their modules reports
// its progress to the scan job through ScanProgress. The process tools fill it in.
#pragma once

#include <cstdint>
#include <string>

namespace zefo {

class ScanProgress {
 public:
  virtual ~ScanProgress() = default;
  // The number of files the pass will reach: the bar's maximum and the remaining count.
  virtual void SetTotal(int64_t total) = 0;
  // What the page shows as the current place, e.g. "(1234) - C:\dir\a.exe".
  virtual void SetCurrentFolder(const std::string& text) = 0;
  // One more file reached (scanned, speed, remaining).
  virtual void FileReached() = 0;
  // False once the user pressed Stop.
  virtual bool Running() = 0;
};

class ProcessScan {
 public:
  virtual ~ProcessScan() = default;
  // Checks the program file of every process and, with with_modules, every module.
  virtual void ScanProcesses(bool with_modules, ScanProgress& progress) = 0;
};

}  // namespace zefo
