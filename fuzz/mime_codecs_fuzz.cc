// Arbitrary bytes through each transfer encoding and header decoder: output never above the
// bound given.
#include <cstdlib>

#include "unpack/mime_codecs.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  constexpr size_t kMax = 1000;
  for (auto decode : {zefo::DecodeBase64, zefo::DecodeQuotedPrintable, zefo::DecodeUuencode}) {
    std::string out;
    decode(in, kMax, &out);
    if (out.size() > kMax) std::abort();
  }
  size_t pos = 0;
  zefo::UuBlock block;
  while (zefo::NextUuBlock(in, &pos, &block)) {
  }
  zefo::DecodeEncodedWords(in);
  zefo::HeaderParameter(in, "filename");
  return 0;
}
