/*
 * Opens the service's listening sockets from its configuration: a local stream socket at an
 * absolute path, a TCP socket, or both, all non-blocking and close-on-exec. A stale local socket
 * file is probed with a connect; it is removed only when nothing answers. The new socket is
 * created under a tight umask, then given its group and mode. Close removes the local socket's
 * file as well as closing both descriptors.
 */
#include "service/listeners.h"

#include <grp.h>
#include <netdb.h>
#include <sys/socket.h>
#include <sys/stat.h>
#include <sys/un.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>
#include <vector>

namespace zefo {
namespace {

// An all-digit name of up to nine characters is taken as a numeric gid, so "1000" never reaches
// the group database. Any other name is looked up with a 16 KiB scratch buffer; false when the
// lookup fails or finds nothing.
bool ResolveGroup(const std::string& name, gid_t* gid) {
  if (!name.empty() && name.find_first_not_of("0123456789") == std::string::npos && name.size() < 10) {
    *gid = static_cast<gid_t>(std::stoul(name));
    return true;
  }
  struct group gr, *found = nullptr;
  std::vector<char> buf(16384);
  if (getgrnam_r(name.c_str(), &gr, buf.data(), buf.size(), &found) != 0 || !found) return false;
  *gid = found->gr_gid;
  return true;
}

}  // namespace

bool Listeners::Open(const ServiceConfig& config, ServiceLog* log, std::string* error) {
  // The local socket is tried first, and TCP only when a port is set. If TCP then fails, the local
  // socket stays open until Close.
  if (!config.local_socket.empty() && !OpenLocal(config, log, error)) return false;
  if (config.tcp_port && !OpenTcp(config, error)) return false;
  if (!local_.valid() && !tcp_.valid()) {
    *error = "no socket to listen on (LocalSocket and TCPSocket are both unset)";
    return false;
  }
  return true;
}

bool Listeners::OpenLocal(const ServiceConfig& config, ServiceLog* log, std::string* error) {
  const std::string& path = config.local_socket;
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  // Open only calls this with a non-empty path, so path[0] can be read. sun_path must also hold
  // the terminating NUL, hence >=.
  if (path.size() >= sizeof(addr.sun_path) || path[0] != '/') {
    *error = "LocalSocket must be an absolute path of fewer than 108 bytes: " + path;
    return false;
  }
  std::memcpy(addr.sun_path, path.c_str(), path.size() + 1);
  if (!ResolveGroup(config.local_socket_group, &socket_gid_)) {
    *error = "LocalSocketGroup names no group: " + config.local_socket_group;
    return false;
  }
  // For "/run/zefo/zefod.sock" the folder is "/run/zefo"; for "/zefod.sock" it is empty and mkdir
  // is skipped. Only the last level is created, and a mkdir failure surfaces later as the bind
  // error.
  const std::string folder = path.substr(0, path.rfind('/'));
  if (!folder.empty()) mkdir(folder.c_str(), 0755);
  struct stat st;
  if (lstat(path.c_str(), &st) == 0) {
    if (!S_ISSOCK(st.st_mode)) {
      *error = path + " exists and is not a socket";
      return false;
    }
    // A successful connect means a live listener owns the path; a refused connect marks the file
    // as left over.
    UniqueFd probe(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
    if (connect(probe.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) == 0) {
      *error = "another service already answers on " + path;
      return false;
    }
    unlink(path.c_str());  // left behind by a service that ended
  }
  local_.Reset(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  // bind creates the socket file with mode 0777 & ~0177 = 0600, so nobody else can connect before
  // chmod runs.
  const mode_t old = umask(0177);  // private until its mode and group are set
  const int bound = bind(local_.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr));
  umask(old);
  if (bound != 0) {
    *error = "cannot create " + path + ": " + std::strerror(errno);
    local_.Reset();
    return false;
  }
  // Recorded right after bind so that Close can unlink the file.
  local_path_ = path;
  // A uid of -1 leaves the owner unchanged, so only the group changes. Failing here is logged, not
  // fatal.
  if (chown(path.c_str(), static_cast<uid_t>(-1), socket_gid_) != 0) {
    log->Line("the socket " + path + " keeps its group: " + std::strerror(errno));
  }
  if (chmod(path.c_str(), config.local_socket_mode) != 0 ||
      listen(local_.get(), config.max_connection_queue_length) != 0) {
    *error = "cannot listen on " + path + ": " + std::strerror(errno);
    unlink(path.c_str());
    local_path_.clear();
    local_.Reset();
    return false;
  }
  return true;
}

bool Listeners::OpenTcp(const ServiceConfig& config, std::string* error) {
  struct addrinfo hints {}, *found = nullptr;
  hints.ai_family = AF_UNSPEC;
  hints.ai_socktype = SOCK_STREAM;
  // AI_PASSIVE asks for addresses fit for bind, and AI_NUMERICSERV skips a service-name lookup for
  // the numeric port. Only the first address returned is used.
  hints.ai_flags = AI_PASSIVE | AI_NUMERICSERV;
  const std::string port = std::to_string(config.tcp_port);
  const int r = getaddrinfo(config.tcp_addr.c_str(), port.c_str(), &hints, &found);
  if (r != 0 || !found) {
    *error = "TCPAddr " + config.tcp_addr + ": " + gai_strerror(r);
    return false;
  }
  tcp_.Reset(socket(found->ai_family, SOCK_STREAM | SOCK_CLOEXEC | SOCK_NONBLOCK, 0));
  int one = 1;
  // Lets the port be bound again while earlier connections linger in TIME_WAIT.
  setsockopt(tcp_.get(), SOL_SOCKET, SO_REUSEADDR, &one, sizeof(one));
  const bool ok = tcp_.valid() && bind(tcp_.get(), found->ai_addr, found->ai_addrlen) == 0 &&
                  listen(tcp_.get(), config.max_connection_queue_length) == 0;
  freeaddrinfo(found);
  if (!ok) {
    *error = "cannot listen on " + config.tcp_addr + ":" + port + ": " + std::strerror(errno);
    return false;
  }
  return true;
}

void Listeners::Close() {
  // The file is unlinked only when this object created it: a failed Open has already cleared
  // local_path_.
  if (local_.valid() && !local_path_.empty()) unlink(local_path_.c_str());
  local_path_.clear();
  local_.Reset();
  tcp_.Reset();
}

}  // namespace zefo
