// The service's listening sockets: the local one (an absolute path, with its mode and group;
// one left behind by a service that ended is replaced, one another service answers on is
// not) and the TCP one. Both are non-blocking.
#pragma once

#include <sys/types.h>

#include <string>

#include "platform/unique_fd.h"
#include "service/config.h"
#include "service/service_log.h"

namespace zefo {

class Listeners {
 public:
  // Creates the sockets the configuration names; false with *error. What does not stop the
  // service (the socket's group that cannot be set) goes to the log.
  bool Open(const ServiceConfig& config, ServiceLog* log, std::string* error);
  int local_fd() const { return local_.get(); }  // -1 when there is none
  int tcp_fd() const { return tcp_.get(); }
  gid_t socket_gid() const { return socket_gid_; }  // the local socket's group
  // Closes both; the local socket's name goes with it.
  void Close();

 private:
  bool OpenLocal(const ServiceConfig& config, ServiceLog* log, std::string* error);
  bool OpenTcp(const ServiceConfig& config, std::string* error);

  std::string local_path_;
  UniqueFd local_, tcp_;
  gid_t socket_gid_ = 0;
};

}  // namespace zefo
