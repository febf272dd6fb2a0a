// Arbitrary bytes as a file's content: the one-pass keyword search answers what substring
// tests on the folded text answer, with zero bytes removed and kept.
#include <cstdlib>
#include <string_view>

#include "detection/bytes_text.h"
#include "detection/keyword_set.h"

namespace {

constexpr std::string_view kWords[] = {"WSCRIPT", "WSCRIPT.SCRIPTFULLNAME", "SCRIPT", "FORMAT C:", "VERSION\\RUN",
                                       ".BAT", "AB", "ABAB", "A", "\xE9Z"};

uint64_t Expected(std::string_view text) {
  uint64_t found = 0;
  for (size_t i = 0; i < std::size(kWords); ++i) {
    if (zefo::Contains(text, kWords[i])) found |= zefo::KeywordSet::Bit(i);
  }
  return found;
}

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zefo::KeywordSet;
  static const KeywordSet removed({kWords[0], kWords[1], kWords[2], kWords[3], kWords[4], kWords[5], kWords[6],
                                   kWords[7], kWords[8], kWords[9]},
                                  KeywordSet::ZeroBytes::kRemoved);
  static const KeywordSet kept({kWords[0], kWords[1], kWords[2], kWords[3], kWords[4], kWords[5], kWords[6],
                                kWords[7], kWords[8], kWords[9]},
                               KeywordSet::ZeroBytes::kKept);
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  if (removed.Find(raw) != Expected(zefo::UpperWithoutZeros(raw))) std::abort();
  if (kept.Find(raw) != Expected(zefo::UpperText(raw))) std::abort();
  return 0;
}
