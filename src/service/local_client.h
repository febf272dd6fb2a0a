// The client side of the service's local socket, for zefo-cli and the desktop program.
#pragma once

#include <string>

#include "platform/unique_fd.h"

namespace zefo {

// Connects to the local socket at socket_path and sends command (its terminator included).
// The connection to read the replies from, or an invalid one with errno saying why.
UniqueFd SendToService(const std::string& socket_path, const std::string& command);

}  // namespace zefo
