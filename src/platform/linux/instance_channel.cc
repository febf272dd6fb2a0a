/*
 * Implements the per-user start handoff over a Unix stream socket. A start calls Lock to take an
 * flock on a file beside the socket, then Send to push its encoded arguments and wait for the
 * kTaken reply. When no one answers, the lock holder calls Listen, which removes the unanswered
 * socket file and binds a new one; the running program then calls Receive for each peer that the
 * listening descriptor reports. Both sides derive everything from one socket path and the private
 * folder around it, and WaitFor bounds every blocking step by a deadline.
 */
#include "platform/linux/instance_channel.h"

#include <fcntl.h>
#include <poll.h>
#include <sys/file.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <cstdlib>
#include <cstring>

#include "platform/linux/instance_request.h"

namespace zefo {
namespace {

// Receive sends this whole answer after a request decodes; Send reads at most its three bytes and
// compares them exactly, so a shorter or different reply counts as refused.
constexpr char kTaken[] = "ok\n";

// A folder of this user's that no one else may enter (made when missing).
bool PrivateFolder(const std::string& path) {
  // EEXIST is accepted so that a folder left by an earlier run is reused; lstat then checks what
  // is really at the path, so a symlink or a folder owned by another uid fails instead of being
  // followed.
  if (mkdir(path.c_str(), 0700) != 0 && errno != EEXIST) return false;
  struct stat st {};
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode) || st.st_uid != getuid()) return false;
  // chmod runs only when group or other bits are set; for example, mode 0755 becomes 0700, while
  // 0700 is left alone.
  return (st.st_mode & 077) == 0 || chmod(path.c_str(), 0700) == 0;
}

std::string FolderOf(const std::string& path) {
  const size_t slash = path.rfind('/');
  // A path without a slash lives in the current folder.
  return slash == std::string::npos ? "." : path.substr(0, slash);
}

bool Address(const std::string& path, sockaddr_un* addr) {
  std::memset(addr, 0, sizeof *addr);
  addr->sun_family = AF_UNIX;
  // sun_path must keep a terminating zero, so a path of exactly sizeof sun_path bytes is refused;
  // the memset supplies that zero.
  if (path.size() >= sizeof addr->sun_path) return false;
  std::memcpy(addr->sun_path, path.data(), path.size());
  return true;
}

// Waits for the descriptor until the deadline; false when the time is up.
bool WaitFor(int fd, short events, std::chrono::steady_clock::time_point deadline) {
  for (;;) {
    // The time left is computed again on each pass, so a poll interrupted by EINTR resumes with
    // the remainder rather than the full timeout; a deadline already passed returns false without
    // polling.
    const auto left = std::chrono::duration_cast<std::chrono::milliseconds>(deadline - std::chrono::steady_clock::now());
    if (left.count() <= 0) return false;
    pollfd p{fd, events, 0};
    const int n = poll(&p, 1, static_cast<int>(left.count()));
    if (n > 0) return true;
    if (n < 0 && errno != EINTR) return false;
  }
}

bool SendAll(int fd, const std::string& bytes, std::chrono::steady_clock::time_point deadline) {
  size_t done = 0;
  while (done < bytes.size()) {
    if (!WaitFor(fd, POLLOUT, deadline)) return false;
    // MSG_NOSIGNAL makes a closed peer show up as an error return here instead of a SIGPIPE to the
    // process.
    const ssize_t n = send(fd, bytes.data() + done, bytes.size() - done, MSG_NOSIGNAL);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    done += static_cast<size_t>(n);
  }
  return true;
}

}  // namespace

std::string UserInstanceSocketPath() {
  const char* runtime = getenv("XDG_RUNTIME_DIR");
  // An unset or relative XDG_RUNTIME_DIR falls back to a per-uid folder in /tmp; for example, uid
  // 1000 gives /tmp/zefo-1000/desktop.sock.
  const std::string base = runtime && runtime[0] == '/' ? std::string(runtime) + "/zefo"
                                                       : "/tmp/zefo-" + std::to_string(getuid());
  return base + "/desktop.sock";
}

InstanceChannel::InstanceChannel(std::string socket_path) : socket_path_(std::move(socket_path)) {}

InstanceChannel::~InstanceChannel() {
  // Only the instance that listened removes the socket file, so a start that merely sent leaves
  // the running program's socket in place.
  if (listen_fd_.valid()) unlink(socket_path_.c_str());
}

bool InstanceChannel::Lock(int timeout_ms) {
  if (lock_fd_.valid()) return true;
  if (!PrivateFolder(FolderOf(socket_path_))) return false;
  // O_NOFOLLOW refuses a symlink at the lock path; the file only carries the flock and is never
  // written.
  lock_fd_.Reset(open((socket_path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600));
  if (!lock_fd_.valid()) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  // LOCK_NB with a 20 ms sleep lets the wait honour timeout_ms, which a blocking flock could not;
  // on timeout or any other error the descriptor is closed, so a later Lock starts afresh.
  while (flock(lock_fd_.get(), LOCK_EX | LOCK_NB) != 0) {
    if ((errno != EWOULDBLOCK && errno != EINTR) || std::chrono::steady_clock::now() >= deadline) {
      Unlock();
      return false;
    }
    usleep(20000);
  }
  return true;
}

void InstanceChannel::Unlock() { lock_fd_.Reset(); }  // the lock goes with the descriptor

bool InstanceChannel::Send(const std::vector<std::string>& args, int timeout_ms) {
  const std::string request = EncodeInstanceRequest(args);
  sockaddr_un addr;
  if (!Address(socket_path_, &addr)) return false;
  const UniqueFd socket_fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  const int fd = socket_fd.get();
  if (fd < 0) return false;
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  int rc = connect(fd, reinterpret_cast<sockaddr*>(&addr), sizeof addr);
  // A non-blocking Unix connect gives EAGAIN when the listener's backlog is full; the connection
  // then counts as made once the socket turns writable before the deadline. A missing socket or
  // one nobody listens on fails with another errno, and Send returns false.
  if (rc != 0 && errno == EAGAIN) rc = WaitFor(fd, POLLOUT, deadline) ? 0 : -1;
  if (rc != 0 || !SendAll(fd, request, deadline)) return false;
  // Half-closing tells the receiver that no more bytes follow, while the answer can still be read.
  shutdown(fd, SHUT_WR);
  std::string answer;
  char buf[8];
  // Reading stops after three bytes, when the peer closes, or at the deadline.
  while (answer.size() < sizeof kTaken - 1 && WaitFor(fd, POLLIN, deadline)) {
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    answer.append(buf, static_cast<size_t>(n));
  }
  return answer == kTaken;
}

int InstanceChannel::Listen() {
  if (listen_fd_.valid()) return listen_fd_.get();
  sockaddr_un addr;
  if (!Address(socket_path_, &addr) || !PrivateFolder(FolderOf(socket_path_))) return -1;
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  if (!fd.valid()) return -1;
  // Under the start lock, a socket that is there has no program behind it (Send failed).
  unlink(socket_path_.c_str());
  if (bind(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof addr) != 0 || listen(fd.get(), 8) != 0) return -1;
  listen_fd_ = std::move(fd);
  return listen_fd_.get();
}

bool InstanceChannel::Receive(std::vector<std::string>* args, int timeout_ms) {
  args->clear();
  if (!listen_fd_.valid()) return false;
  // A non-blocking accept returns -1 when no connection is pending; UniqueFd closes the peer
  // descriptor on every return path.
  const UniqueFd peer_fd(accept4(listen_fd_.get(), nullptr, nullptr, SOCK_CLOEXEC | SOCK_NONBLOCK));
  const int fd = peer_fd.get();
  if (fd < 0) return false;
  ucred peer{};
  socklen_t length = sizeof peer;
  // SO_PEERCRED gives the uid of the process that connected; a peer of another user is refused
  // before any of its bytes are read.
  bool ok = getsockopt(fd, SOL_SOCKET, SO_PEERCRED, &peer, &length) == 0 && peer.uid == getuid();
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  InstanceRequestDecoder decoder;
  char buf[4096];
  while (ok && decoder.state() == InstanceRequestDecoder::State::kMore) {
    if (!WaitFor(fd, POLLIN, deadline)) {
      ok = false;
      break;
    }
    const ssize_t n = recv(fd, buf, sizeof buf, 0);
    // EAGAIN can follow a POLLIN wake on the non-blocking socket, so the loop goes back to
    // waiting.
    if (n < 0 && (errno == EINTR || errno == EAGAIN)) continue;
    // End of stream or an error stops reading; the state check below then rejects any request that
    // is not whole.
    if (n <= 0) break;
    decoder.Feed(std::string_view(buf, static_cast<size_t>(n)));
  }
  ok = ok && decoder.state() == InstanceRequestDecoder::State::kDone;
  if (ok) {
    // The answer is sent best-effort: the arguments are returned whether or not the peer reads it.
    SendAll(fd, kTaken, deadline);
    *args = decoder.args();
  }
  return ok;
}

}  // namespace zefo
