// On-access protection: fanotify tells the service when a watched file has been written and
// asks it before a program on a watched file system runs (and, on removable disks, before a
// file opens). Written files are checked at once; a detected program is denied. Every
// permission event is answered: by its verdict, or allowed when the deadline passes first, the
// file is too big, the workers are all busy, or the service stops. A clean file is marked to
// be ignored until it is modified, so a program started a thousand times is checked once.
#pragma once

#include <atomic>
#include <cstdint>
#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <thread>
#include <vector>

#include "core/exclusions.h"
#include "service/config.h"
#include "service/descriptor_file_system.h"
#include "service/scan_engine.h"
#include "service/service_log.h"
#include "platform/unique_fd.h"
#include "service/work_pool.h"

namespace zefo {

// What on-access protection did with a detected file besides denying it.
enum class OnAccessAction { kReported, kQuarantined, kQuarantineFailed };
// The action's word in the log and in subscribers' lines: "reported", "quarantined",
// "quarantine-failed".
const char* OnAccessActionName(OnAccessAction action);
// The action of a word; false for a word that names none.
bool OnAccessActionNamed(const std::string& word, OnAccessAction* action);
// The history's action of a detection: "quarantined", "quarantine-failed", "denied" for a
// refused file only reported, else empty.
std::string HistoryActionOf(OnAccessAction action, bool denied);

struct OnAccessDetection {
  std::string host_path;
  std::string name;
  bool denied = false;  // a program or open that was refused
  OnAccessAction action = OnAccessAction::kReported;
};

class OnAccess {
 public:
  OnAccess(const ServiceConfig& config, ScanEngine* engine, DescriptorFileSystem* descriptors, ServiceLog* log);
  ~OnAccess();  // stops

  // Marks every include path and starts the reader and the workers; false with *error when
  // fanotify cannot be had (it needs root) or a path cannot be marked.
  bool Start(std::string* error);
  // Answers every waiting permission event with allow and ends the threads.
  void Stop();
  // The database changed: every ignore mark goes, so each file is checked again.
  void ClearIgnoreMarks();

  // Called from the workers for every detection.
  std::function<void(const OnAccessDetection&)> on_detection;

  // What is watched, the mode and the counters, one "key: value" a line.
  std::string Status() const;

 private:
  struct Pending;
  void Read();
  // The event to check, or null when it was answered (or needs no answer) at once.
  std::shared_ptr<Pending> Take(int fd, uint64_t mask, int32_t pid);
  void Dispatch(std::vector<std::shared_ptr<Pending>> batch);
  void Check(const std::shared_ptr<Pending>& p);
  void AnswerExpired();
  bool Included(const std::string& host_path) const;
  bool UserExcluded(int32_t pid) const;

  const ServiceConfig config_;
  ScanEngine* const engine_;
  DescriptorFileSystem* const descriptors_;
  ServiceLog* const log_;
  UniqueFd fan_, stop_;
  struct Watched {
    std::string path;
    bool filesystem;  // a mount point: the whole file system is marked
    bool removable;   // opens are asked too
  };
  std::vector<Watched> watched_;
  bool any_removable_ = false;
  Exclusions include_, exclude_;  // exclude_: OnAccessExcludePath (a scan's own exclusions apply too)
  std::vector<uint32_t> excluded_uids_;
  std::unique_ptr<WorkPool> pool_;
  std::thread reader_;
  std::atomic<bool> stopping_{false};
  mutable std::mutex pending_mu_;
  std::map<uint64_t, std::shared_ptr<Pending>> pending_;  // permission events not yet answered
  uint64_t next_pending_ = 0;
  std::atomic<uint64_t> events_{0}, checked_{0}, detected_{0}, denied_{0}, timed_out_{0}, over_size_{0},
      lost_{0}, busy_{0}, marked_{0};
};

}  // namespace zefo
