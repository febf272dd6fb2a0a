// Reads a file of /proc whole. A process may end while it is read, and the kernel then fails
// the read (ESRCH): that is an answer (false), never an exception.
#pragma once

#include <string>

namespace zefo {

// The file's bytes; false when it cannot be opened or a read fails.
bool ReadProcText(const std::string& path, std::string* text);

}  // namespace zefo
