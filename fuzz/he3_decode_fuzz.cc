// Arbitrary bytes as an HE3 container: no crash, no read out of bounds, and a rejection
// leaves the buffer as given; whatever decodes re-encodes and decodes to the same bytes.
#include <cstdlib>

#include "core/he3.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::Bytes given(data, data + size);
  zefo::Bytes buf = given;
  zefo::He3Status s = zefo::DecodeByte(buf, buf.size());
  if (s.result != zefo::He3Status::Result::kDecoded && buf != given) std::abort();
  if (s.result == zefo::He3Status::Result::kDecoded) {
    zefo::Bytes again = buf;
    zefo::EncodeByte(again, again.size());
    if (zefo::DecodeByte(again, again.size()).rejected() || again != buf) std::abort();
  }
  return 0;
}
