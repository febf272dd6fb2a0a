// Arbitrary bytes as a byte-compare sub-signature (up to the first newline) and the buffer
// it is evaluated over (the rest), from every trigger position.
#include <string>
#include <string_view>

#include "knowledge/byte_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo::knowledge;
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t nl = all.find('\n');
  const std::string_view sub = all.substr(0, nl), buf = nl == all.npos ? std::string_view() : all.substr(nl + 1);
  ByteCompareRecord r;
  std::string why;
  if (!IsByteCompare(sub) || !ParseByteCompare(sub, &r, &why)) return 0;
  for (size_t at = 0; at <= buf.size(); ++at) ByteCompareHolds(r, buf, at);
  return 0;
}
