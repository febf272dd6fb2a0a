// Arbitrary bytes as a signature index file: the reader checks it, and when it accepts it,
// an object (the same bytes) is matched against it.
#include <string>

#include "knowledge/index_format.h"
#include "knowledge/index_view.h"
#include "knowledge/set_matcher.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo::knowledge;
  std::string image(reinterpret_cast<const char*>(data), size);
  // Give the checksum a chance: inputs are rewritten with their own checksum.
  if (image.size() >= kHeaderSize) {
    uint64_t zero = 0;
    std::memcpy(&image[32], &zero, 8);
    const uint64_t sum = IndexChecksum(image);
    std::memcpy(&image[32], &sum, 8);
  }
  IndexView view;
  std::string why;
  if (!view.Open(image, 0, &why)) return 0;
  SetMatcher matcher(&view);
  MatchRequest r;
  r.bytes = std::string_view(reinterpret_cast<const char*>(data), size);
  r.all_match = true;
  matcher.Match(r);
  view.report();
  return 0;
}
