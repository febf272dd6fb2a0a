// onaccess status: what a running zefod's on-access protection watches, its mode and counters.
#include <sys/socket.h>
#include <unistd.h>

#include <cstring>
#include <iostream>

#include "cli/command_table.h"
#include "cli/cli_context.h"
#include "cli/service_scan.h"
#include "service/local_client.h"

namespace zefo {

// "status" is the only verb and may repeat; "--service=" with no path after it, like any other
// word, is a usage error.
int RunOnAccess(CliContext& ctx, const CommandArgs& args) {
  std::string socket_path = kDefaultServiceSocket;
  bool status = false;
  for (const std::string& a : args) {
    if (a == "status") status = true;
    else if (a.rfind("--service=", 0) == 0 && a.size() > 10) socket_path = a.substr(10);
    else return CliContext::Fail(kExitUsage, UsageOf("onaccess"));
  }
  if (!status) return CliContext::Fail(kExitUsage, UsageOf("onaccess"));
  // The NUL is appended as a char because a NUL inside the literal would end the const char* text
  // there.
  const UniqueFd fd = SendToService(socket_path, std::string("zONACCESSSTATUS") + '\0');
  // The error text is taken from errno as it stands after SendToService.
  if (!fd.valid()) {
    return CliContext::Fail(kExitFound, "the scan service does not answer on " + socket_path + ": " + std::strerror(errno));
  }
  std::string reply;
  char buf[4096];
  ssize_t n;
  while ((n = recv(fd.get(), buf, sizeof(buf), 0)) > 0) reply.append(buf, static_cast<size_t>(n));
  // A complete status ends in one NUL, which is removed before printing.
  if (reply.empty() || reply.back() != '\0') return CliContext::Fail(kExitFound, "the scan service gave no status");
  reply.pop_back();
  std::cout << reply << "\n";
  return kExitOk;
}

}  // namespace zefo
