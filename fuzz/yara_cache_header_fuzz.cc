// Arbitrary bytes as the head of a compiled-rules cache file: the header reader never reads
// past them, and a header it takes encodes back to the same bytes.
#include <cstdlib>
#include <string>
#include <string_view>

#include "knowledge/yara/yara_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  zefo::YaraCacheHeader header;
  size_t header_size = 0;
  if (!zefo::DecodeYaraCacheHeader(bytes, &header, &header_size)) return 0;
  if (header_size > size) std::abort();
  if (zefo::EncodeYaraCacheHeader(header) != bytes.substr(0, header_size)) std::abort();
  return 0;
}
