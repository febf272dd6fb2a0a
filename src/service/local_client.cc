/*
 * Acts as a client of the service's local socket: connects, sends one command and returns the
 * connected descriptor for the caller to read replies from. An invalid descriptor with errno set
 * reports any failure.
 */
#include "service/local_client.h"

#include <sys/socket.h>
#include <sys/un.h>

#include <cerrno>
#include <cstring>

namespace zefo {

UniqueFd SendToService(const std::string& socket_path, const std::string& command) {
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  // The path plus its terminating NUL must fit in sun_path.
  if (socket_path.size() >= sizeof(addr.sun_path)) {
    errno = ENAMETOOLONG;
    return UniqueFd();
  }
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid() || connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) return UniqueFd();
  // MSG_NOSIGNAL turns a service that has closed the connection into an EPIPE failure instead of a
  // SIGPIPE. A short send counts as a failure, with no retry.
  if (send(fd.get(), command.data(), command.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(command.size())) {
    return UniqueFd();
  }
  return fd;
}

}  // namespace zefo
