// A client of a running zefod's on-access detections (the desktop program's): it asks
// whether on-access protection is on, subscribes, and calls back for each detection, on a
// thread of its own; when the service is absent or goes, it tries again every few seconds.
#pragma once

#include <atomic>
#include <functional>
#include <string>
#include <thread>

#include "service/on_access.h"
#include "platform/unique_fd.h"

namespace zefo {

// One "ONACCESS DENIED ACTION NAMELENGTH:NAMEPATH" line; false when the line is not one.
bool ParseOnAccessLine(const std::string& line, OnAccessDetection* d);
// The line for a detection.
std::string OnAccessLine(const OnAccessDetection& d);

class OnAccessSubscriber {
 public:
  // on_state: whether the service watches (false also when it cannot be reached).
  OnAccessSubscriber(std::string socket_path, std::function<void(bool on)> on_state,
                     std::function<void(const OnAccessDetection&)> on_detection);
  ~OnAccessSubscriber();  // stops at once
  OnAccessSubscriber(const OnAccessSubscriber&) = delete;
  OnAccessSubscriber& operator=(const OnAccessSubscriber&) = delete;

 private:
  void Run();
  bool Follow();  // one connection, until it ends; false when none could be made
  void State(bool on);  // passes on changes only

  const std::string socket_path_;
  const std::function<void(bool)> on_state_;
  const std::function<void(const OnAccessDetection&)> on_detection_;
  UniqueFd stop_;
  std::atomic<bool> stopping_{false};
  int state_ = -1;  // last state passed on
  std::thread thread_;
};

}  // namespace zefo
