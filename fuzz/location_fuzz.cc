// Arbitrary bytes as a location a file manager publishes and as the URL a window reports:
// the host path taken from a URI holds no NUL, and a machine path's location URL reads back
// as that path.
#include <cstdlib>

#include "platform/linux/file_manager_windows.h"
#include "platform/machine_path.h"
#include "protect/validate_path.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string text(reinterpret_cast<const char*>(data), size);
  const std::string host = zefo::HostPathOfUri(text);
  if (host.find('\0') != std::string::npos) std::abort();
  zefo::ValidatePath(text);
  // A path without escapes of its own reads back exactly.
  if (text.find('%') == std::string::npos && text.find('/') == std::string::npos &&
      text.find("file:") == std::string::npos) {
    if (zefo::ValidatePath(zefo::ShellLocationUrl(text)) != text) std::abort();
  }
  return 0;
}
