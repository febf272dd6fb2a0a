// The scan's one-line progress display on a terminal: files counted (by a counting walk of
// its own, beside the scan), files scanned, the speed over the last second and the elapsed
// time, redrawn once a second on stderr. Output lines are written through Print, which
// clears the line first so that rows and the display never mix.
#pragma once

#include <atomic>
#include <condition_variable>
#include <cstdint>
#include <functional>
#include <mutex>
#include <string>
#include <thread>
#include <utility>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

// Calls on_file with the path of every file of a scan target: the file itself, or every
// file below a folder (links to folders are not followed). Stops when on_file says false;
// returns false then.
bool ForEachFile(FileSystem& fs, const std::string& path, bool is_folder,
                 const std::function<bool(const std::string& path)>& on_file);

class ScanProgressLine {
 public:
  // targets: (machine path, is folder). Draws only when enabled.
  ScanProgressLine(FileSystem* fs, std::vector<std::pair<std::string, bool>> targets, bool enabled);
  ~ScanProgressLine();  // stops and clears the line

  // One more file reached by the scan.
  void FileReached() { scanned_.fetch_add(1, std::memory_order_relaxed); }
  // Writes text to stdout (or to stderr), clearing the progress line first.
  void Print(const std::string& text, bool error = false);
  void Stop();

 private:
  void Draw();  // mu_ held
  void Run();

  FileSystem* fs_;
  std::vector<std::pair<std::string, bool>> targets_;
  bool enabled_;
  std::atomic<bool> stop_{false};
  std::atomic<uint64_t> counted_{0}, scanned_{0};
  std::atomic<bool> counted_all_{false};
  uint64_t last_scanned_ = 0, speed_ = 0;
  int64_t start_ms_ = 0;
  std::mutex mu_;
  std::condition_variable wake_;
  std::thread counter_, display_;
};

}  // namespace zefo
