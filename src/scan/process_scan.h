// The Process Scan's seam: the pass over the running processes and their modules hands each
// file it reaches to the scan job through ScanProgress, which checks it and tells its
// outcome. The process tools fill it in.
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
  // One more file reached (scanned, speed, remaining), whether or not it is there.
  virtual void FileReached() = 0;
  // Checks a file reached that is there: a process's program file or a module.
  virtual void Check(const std::string& path) = 0;
  // False once the user pressed Stop (a paused scan waits here until it is resumed).
  virtual bool Running() = 0;
};

class ProcessScan {
 public:
  virtual ~ProcessScan() = default;
  // Checks the program file of every process and, with with_modules, every module.
  virtual void ScanProcesses(bool with_modules, ScanProgress& progress) = 0;
};

}  // namespace zefo
