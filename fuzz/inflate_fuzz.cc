// Arbitrary bytes as a Deflate or Deflate64 stream; the first bytes choose the mode and the
// expected size. No crash, no access out of bounds, output never above the expected size.
#include <cstdlib>

#include "archive/inflate.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  const bool deflate64 = data[0] & 1;
  const int32_t last_index = (data[1] | data[2] << 8) * 16 - 1;
  zefo::Bytes buf(data + 3, data + size);
  const zefo::Bytes given = buf;
  zefo::InflateResult r = zefo::Inflate(buf, last_index, deflate64, nullptr);
  if (r.tree_error && buf != given) std::abort();
  if (!r.tree_error && static_cast<int64_t>(buf.size()) > static_cast<int64_t>(last_index) + 1) std::abort();
  return 0;
}
