// Arbitrary bytes as a shortcut file.
#include "detection/shell_link.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::ParseShellLink(std::string_view(reinterpret_cast<const char*>(data), size));
  return 0;
}
