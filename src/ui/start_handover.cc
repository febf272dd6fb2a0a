#include "ui/start_handover.h"

namespace zefo::ui {

// The running program answers at once; a start that waits longer runs on its own.
constexpr int kHandOverTimeoutMs = 3000;
constexpr int kReceiveTimeoutMs = 1000;
// A start that is still starting (a message box of its start-up may be open) holds the lock.
constexpr int kLockTimeoutMs = 30000;

bool StartHandover::HandToRunning(const std::vector<std::string>& args) {
  if (!channel_.Lock(kLockTimeoutMs)) return false;  // no private runtime folder, or a start that hangs
  return channel_.Send(args, kHandOverTimeoutMs);
}

void StartHandover::Listen(std::function<void(const std::vector<std::string>& args)> on_start) {
  const int fd = channel_.Listen();
  channel_.Unlock();
  if (fd < 0) return;
  notifier_ = std::make_unique<QSocketNotifier>(fd, QSocketNotifier::Read);
  connect(notifier_.get(), &QSocketNotifier::activated, this, [this, on_start = std::move(on_start)] {
    std::vector<std::string> args;
    if (channel_.Receive(&args, kReceiveTimeoutMs)) on_start(args);
  });
}

}  // namespace zefo::ui
