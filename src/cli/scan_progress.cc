/*
 * Shows a live progress line on stderr while a scan runs. One thread counts the targets' files
 * ahead of the scan, and another redraws the counts, speed and elapsed time each second. Print
 * erases the line before writing other output and then redraws it, and mu_ keeps these writes from
 * interleaving. Stop, also called by the destructor, joins both threads and erases the line.
 */
#include "cli/scan_progress.h"

#include <chrono>
#include <cstdio>
#include <iostream>

#include "scan/walker.h"

namespace zefo {
namespace {

int64_t NowMs() {
  return std::chrono::duration_cast<std::chrono::milliseconds>(std::chrono::steady_clock::now().time_since_epoch())
      .count();
}

// Carriage return, then erase to the end of the line, so the next text overwrites the progress
// line.
constexpr char kClearLine[] = "\r\033[K";

}  // namespace

bool ForEachFile(FileSystem& fs, const std::string& path, bool is_folder,
                 const std::function<bool(const std::string& path)>& on_file) {
  // A single file goes to on_file once, and its answer is returned as is.
  if (!is_folder) return on_file(path);
  bool went_on = true;
  WalkCalls calls;
  calls.identities = false;
  calls.file = [&](const WalkItem& f) { went_on = on_file(f.machine); };
  calls.stop = [&] { return !went_on; };
  WalkItem top;
  top.machine = path;
  return Walker(&fs, std::move(calls)).WalkFolder(top) && went_on;
}

ScanProgressLine::ScanProgressLine(FileSystem* fs, std::vector<std::pair<std::string, bool>> targets, bool enabled)
    : fs_(fs), targets_(std::move(targets)), enabled_(enabled), start_ms_(NowMs()) {
  if (!enabled_) return;
  counter_ = std::thread([this] {
    for (const auto& [path, is_folder] : targets_) {
      const bool went_on = ForEachFile(*fs_, path, is_folder, [this](const std::string&) {
        counted_.fetch_add(1, std::memory_order_relaxed);
        return !stop_;
      });
      // Stopped early: counted_all_ stays false, so Draw keeps the "+" after the count.
      if (!went_on) return;
    }
    counted_all_ = true;
  });
  display_ = std::thread([this] { Run(); });
}

ScanProgressLine::~ScanProgressLine() { Stop(); }

void ScanProgressLine::Stop() {
  if (!enabled_) return;
  {
    std::lock_guard lock(mu_);
    // The exchange under mu_ lets only the first call join the threads; later calls return at
    // once.
    if (stop_.exchange(true)) return;
  }
  wake_.notify_all();
  if (counter_.joinable()) counter_.join();
  if (display_.joinable()) display_.join();
  std::lock_guard lock(mu_);
  std::cerr << kClearLine << std::flush;
}


void ScanProgressLine::Print(const std::string& text, bool error) {
  if (text.empty()) return;
  std::lock_guard lock(mu_);
  if (enabled_) std::cerr << kClearLine << std::flush;
  (error ? std::cerr : std::cout) << text << std::flush;
  // Redrawn under the new text unless stopping, so the line stays last.
  if (enabled_ && !stop_) Draw();
}

void ScanProgressLine::Draw() {
  const int64_t seconds = (NowMs() - start_ms_) / 1000;
  char line[160];
  std::snprintf(line, sizeof(line), "%sCounted: %llu%s  Scanned: %llu  Speed: %llu File[s]/s  Time: %02lld:%02lld:%02lld",
                kClearLine, static_cast<unsigned long long>(counted_.load()), counted_all_ ? "" : "+",
                static_cast<unsigned long long>(scanned_.load()), static_cast<unsigned long long>(speed_),
                static_cast<long long>(seconds / 3600), static_cast<long long>(seconds / 60 % 60),
                static_cast<long long>(seconds % 60));
  std::cerr << line << std::flush;
}

void ScanProgressLine::Run() {
  std::unique_lock lock(mu_);
  Draw();
  // Each one-second timeout takes speed as files scanned since the last tick, e.g. 1200 then 1500
  // gives 300.
  while (!wake_.wait_for(lock, std::chrono::seconds(1), [this] { return stop_.load(); })) {
    const uint64_t now = scanned_.load();
    speed_ = now - last_scanned_;
    last_scanned_ = now;
    Draw();
  }
}

}  // namespace zefo
