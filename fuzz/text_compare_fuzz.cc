// Arbitrary bytes as two texts (split at the first NUL): the platform comparison is
// antisymmetric and a text equals itself.
#include <cstdlib>
#include <string_view>

#include "platform/text_compare.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view all(reinterpret_cast<const char*>(data), size);
  const size_t cut = all.find('\0');
  const std::string_view a = all.substr(0, cut);
  const std::string_view b = cut == std::string_view::npos ? std::string_view() : all.substr(cut + 1);
  auto sign = [](int v) { return (v > 0) - (v < 0); };
  if (sign(zefo::CompareTextAsPlatform(a, b)) != -sign(zefo::CompareTextAsPlatform(b, a))) std::abort();
  if (zefo::CompareTextAsPlatform(a, a) != 0) std::abort();
  return 0;
}
