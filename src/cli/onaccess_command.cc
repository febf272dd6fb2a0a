// onaccess status: what a running zefod's on-access protection watches, its mode and counters.
#include <sys/socket.h>
#include <sys/un.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "cli/cli_context.h"
#include "cli/service_scan.h"
#include "service/unique_fd.h"

namespace zefo {

int RunOnAccess(CliContext& ctx, const CommandArgs& args) {
  std::string socket_path = kDefaultServiceSocket;
  bool status = false;
  for (const std::string& a : args) {
    if (a == "status") status = true;
    else if (a.rfind("--service=", 0) == 0 && a.size() > 10) socket_path = a.substr(10);
    else return CliContext::Fail(kExitUsage, "usage: onaccess status [--service=SOCKET]");
  }
  if (!status) return CliContext::Fail(kExitUsage, "usage: onaccess status [--service=SOCKET]");
  struct sockaddr_un addr {};
  addr.sun_family = AF_UNIX;
  if (socket_path.size() >= sizeof(addr.sun_path)) return CliContext::Fail(kExitUsage, "the socket path is too long");
  std::memcpy(addr.sun_path, socket_path.c_str(), socket_path.size() + 1);
  UniqueFd fd(socket(AF_UNIX, SOCK_STREAM | SOCK_CLOEXEC, 0));
  if (!fd.valid() || connect(fd.get(), reinterpret_cast<sockaddr*>(&addr), sizeof(addr)) != 0) {
    return CliContext::Fail(kExitFound, "the scan service does not answer on " + socket_path + ": " + std::strerror(errno));
  }
  const std::string request = std::string("zONACCESSSTATUS") + '\0';
  if (send(fd.get(), request.data(), request.size(), MSG_NOSIGNAL) != static_cast<ssize_t>(request.size())) {
    return CliContext::Fail(kExitFound, "the scan service closed the connection");
  }
  std::string reply;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd.get(), buf, sizeof(buf), 0)) > 0) reply.append(buf, static_cast<size_t>(n));
  if (reply.empty() || reply.back() != '\0') return CliContext::Fail(kExitFound, "the scan service gave no status");
  reply.pop_back();
  std::cout << reply << "\n";
  return kExitOk;
}

}  // namespace zefo
