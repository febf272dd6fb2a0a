// One desktop program per user session. The program that runs listens on a Unix socket in
// the user's private runtime folder; a later start takes the start lock, hands its request
// over the socket and exits when the running program answered. Only peers of the same user
// are heard. The lock makes two starts at once agree on which one runs.
#pragma once

#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace zefo {

// $XDG_RUNTIME_DIR/zefo/desktop.sock; without a runtime folder, a private folder in /tmp.
std::string UserInstanceSocketPath();

class InstanceChannel {
 public:
  explicit InstanceChannel(std::string socket_path);
  ~InstanceChannel();  // releases the lock; the listening socket is closed and removed
  InstanceChannel(const InstanceChannel&) = delete;
  InstanceChannel& operator=(const InstanceChannel&) = delete;

  // Takes the start lock (a file beside the socket), waiting up to timeout_ms while another
  // start holds it. False when the folder cannot be made private or the time is up.
  bool Lock(int timeout_ms);
  void Unlock();

  // Sends a start's arguments to the program that listens; true when it answered that it
  // took them.
  bool Send(const std::vector<std::string>& args, int timeout_ms);

  // Listens, in place of a socket nobody answers on. Returns the descriptor to wait on for
  // peers, or -1.
  int Listen();
  // Accepts one peer, reads its arguments whole (within timeout_ms) and answers it. False,
  // with nothing in *args, for a peer of another user or a broken or late request.
  bool Receive(std::vector<std::string>* args, int timeout_ms);

 private:
  std::string socket_path_;
  UniqueFd lock_fd_;
  UniqueFd listen_fd_;
};

}  // namespace zefo
