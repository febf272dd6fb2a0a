/*
 * Carries on-access detections from the service to a client. OnAccessLine and ParseOnAccessLine
 * write and read the line format. A subscriber's thread keeps two local-socket connections: a
 * status query that tells whether protection is on, and a subscription that streams NUL-terminated
 * detection lines. When the subscription drops, it reports off and retries every three seconds
 * until the destructor wakes it through an eventfd and joins.
 */
#include "service/on_access_subscriber.h"

#include "service/local_client.h"

#include <poll.h>
#include <sys/eventfd.h>
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>

namespace zefo {
namespace {

// Wait between reconnection attempts.
constexpr int kRetryMs = 3000;

}  // namespace

// The name's length comes before it, so any characters may appear in the name. A denied
// quarantined "X.Test" at /tmp/a gives "ONACCESS 1 quarantined 6:X.Test/tmp/a".
std::string OnAccessLine(const OnAccessDetection& d) {
  return std::string("ONACCESS ") + (d.denied ? "1 " : "0 ") + OnAccessActionName(d.action) + " " + std::to_string(d.name.size()) + ":" +
         d.name + d.host_path;
}

bool ParseOnAccessLine(const std::string& line, OnAccessDetection* d) {
  // The length check keeps indexes 9 and 10 in range before they are read.
  if (line.size() < 13 || line.compare(0, 9, "ONACCESS ") != 0 || (line[9] != '0' && line[9] != '1') || line[10] != ' ') {
    return false;
  }
  const size_t action_end = line.find(' ', 11);
  if (action_end == std::string::npos || action_end == 11) return false;
  const size_t colon = line.find(':', action_end + 1);
  // At most nine digits, so stoul cannot overflow.
  if (colon == std::string::npos || colon == action_end + 1 || colon - action_end - 1 > 9) return false;
  const std::string count = line.substr(action_end + 1, colon - action_end - 1);
  if (count.find_first_not_of("0123456789") != std::string::npos) return false;
  const size_t n = std::stoul(count);
  // The name needs at least one byte after it, and the path must begin right after it with '/'. In
  // "6:X.Test/tmp/a", bytes 1 to 6 after the colon are the name, and byte 7 is '/'.
  if (n == 0 || n >= line.size() - colon - 1 || line[colon + 1 + n] != '/') return false;
  d->denied = line[9] == '1';
  // A word this build does not know (a newer service's) is told as a report.
  if (!OnAccessActionNamed(line.substr(11, action_end - 11), &d->action)) d->action = OnAccessAction::kReported;
  d->name = line.substr(colon + 1, n);
  d->host_path = line.substr(colon + 1 + n);
  return true;
}

OnAccessSubscriber::OnAccessSubscriber(std::string socket_path, std::function<void(bool on)> on_state,
                                       std::function<void(const OnAccessDetection&)> on_detection)
    : socket_path_(std::move(socket_path)), on_state_(std::move(on_state)), on_detection_(std::move(on_detection)) {
  stop_.Reset(eventfd(0, EFD_CLOEXEC | EFD_NONBLOCK));
  // Callbacks run on this thread, not the caller's.
  thread_ = std::thread([this] { Run(); });
}

OnAccessSubscriber::~OnAccessSubscriber() {
  // stopping_ is set before the eventfd is written, so both the retry wait and Follow's poll
  // return and see it.
  stopping_ = true;
  const uint64_t one = 1;
  [[maybe_unused]] ssize_t w = write(stop_.get(), &one, sizeof(one));
  thread_.join();
}

void OnAccessSubscriber::State(bool on) {
  // Only a change of state reaches on_state_.
  if (state_ == static_cast<int>(on)) return;
  state_ = on;
  on_state_(on);
}

void OnAccessSubscriber::Run() {
  while (!stopping_) {
    Follow();
    if (stopping_) return;
    State(false);
    struct pollfd p = {stop_.get(), POLLIN, 0};
    if (poll(&p, 1, kRetryMs) > 0 || stopping_) return;
  }
}

bool OnAccessSubscriber::Follow() {
  // Whether it watches: the status's first line.
  UniqueFd status = SendToService(socket_path_, std::string("zONACCESSSTATUS") + '\0');
  if (!status.valid()) return false;
  UniqueFd events = SendToService(socket_path_, std::string("zSUBSCRIBE") + '\0');
  if (!events.valid()) return false;
  std::string status_text, pending;
  bool status_done = false;
  char buf[16384];
  for (;;) {
    struct pollfd p[3] = {{stop_.get(), POLLIN, 0}, {events.get(), POLLIN, 0}, {status.get(), POLLIN, 0}};
    // Once the status has been read, only the stop and events descriptors are polled. A poll error
    // or a stop request ends this attempt.
    if (poll(p, status_done ? 2 : 3, -1) < 0 || stopping_ || (p[0].revents & POLLIN)) return true;
    if (!status_done && (p[2].revents & (POLLIN | POLLHUP))) {
      const ssize_t n = recv(status.get(), buf, sizeof(buf), 0);
      if (n > 0) status_text.append(buf, static_cast<size_t>(n));
      // The status is complete at the first NUL or when the service closes the connection; only
      // its first line decides on or off.
      if (n <= 0 || status_text.find('\0') != std::string::npos) {
        status_done = true;
        State(status_text.compare(0, 14, "on-access: on\n") == 0);
        status.Reset();
      }
    }
    if (p[1].revents & (POLLIN | POLLHUP | POLLERR)) {
      const ssize_t n = recv(events.get(), buf, sizeof(buf), 0);
      // The subscription has ended. Run reports off and reconnects after the retry wait.
      if (n <= 0) return true;
      pending.append(buf, static_cast<size_t>(n));
      size_t end;
      while ((end = pending.find('\0')) != std::string::npos) {
        OnAccessDetection d;
        // Each NUL ends one line. Lines that do not parse are dropped without stopping the stream.
        if (ParseOnAccessLine(pending.substr(0, end), &d)) on_detection_(d);
        pending.erase(0, end + 1);
      }
      // More than 1 MiB without a terminator ends the connection, so a runaway stream cannot grow
      // the buffer without limit.
      if (pending.size() > (1 << 20)) return true;  // no line is this long
    }
  }
}

}  // namespace zefo
