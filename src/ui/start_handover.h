// One desktop program per user session, in the windows' event loop: a start hands its
// arguments to the program that runs (which takes them as HandOver says), or becomes the one
// that runs and hears later starts.
#pragma once

#include <QObject>
#include <QSocketNotifier>
#include <functional>
#include <memory>
#include <string>
#include <vector>

#include "platform/linux/instance_channel.h"

namespace zefo::ui {

class StartHandover : public QObject {
 public:
  explicit StartHandover(std::string socket_path) : channel_(std::move(socket_path)) {}

  // True when a running program took the arguments: this start ends. Otherwise this start
  // holds the start lock until Listen.
  bool HandToRunning(const std::vector<std::string>& args);
  // Listens for later starts; each one's arguments go to on_start. Releases the start lock.
  void Listen(std::function<void(const std::vector<std::string>& args)> on_start);

 private:
  InstanceChannel channel_;
  std::unique_ptr<QSocketNotifier> notifier_;
};

}  // namespace zefo::ui
