// Arbitrary bytes after a TNEF signature: attachments only within the bytes.
#include <cstdlib>
#include <cstring>

#include "unpack/tnef_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes("\x78\x9F\x3E\x22", 4);
  bytes.append(reinterpret_cast<const char*>(data), size);
  const char* begin = bytes.data();
  const char* end = begin + bytes.size();
  zefo::ReadTnef(bytes, [&](const std::string&, std::string_view b) {
    if (b.data() < begin || b.data() + b.size() > end) std::abort();
    return true;
  });
  return 0;
}
