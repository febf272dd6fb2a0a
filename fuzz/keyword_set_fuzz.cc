// Arbitrary bytes as a file's content: the one-pass keyword search answers what substring
// tests on the folded text answer, with zero bytes removed and kept; the one-pass byte-string
// search answers what substring tests on the raw bytes answer.
#include <cstdlib>
#include <string_view>

#include "detection/bytes_text.h"
#include "detection/byte_pattern_set.h"
#include "detection/keyword_set.h"

namespace {

// The words overlap on purpose: "WSCRIPT" and "SCRIPT" lie inside "WSCRIPT.SCRIPTFULLNAME", "A"
// and "AB" inside "ABAB", so one match position can set several bits at once; the last word starts
// with a non-ASCII byte.
constexpr std::string_view kWords[] = {"WSCRIPT", "WSCRIPT.SCRIPTFULLNAME", "SCRIPT", "FORMAT C:", "VERSION\\RUN",
                                       ".BAT", "AB", "ABAB", "A", "\xE9Z"};

// The zero pair needs its explicit length, since a plain literal would stop at its first zero
// byte; "aB" stays mixed case because this search must not fold.
constexpr std::string_view kBytes[] = {"MZ", "MZP", "\x0C\x28\xDA\x49", std::string_view("\0\0", 2), "ZZ", "aB",
                                       "\xFF\xFE\xFD"};

// Reference answer: bit i is set when word i occurs in the already folded text, found by a plain
// substring test per word.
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
  // Static, so each set is built once for all inputs; the words keep kWords' order so bit i means
  // the same word on both sides.
  static const KeywordSet removed({kWords[0], kWords[1], kWords[2], kWords[3], kWords[4], kWords[5], kWords[6],
                                   kWords[7], kWords[8], kWords[9]},
                                  KeywordSet::ZeroBytes::kRemoved);
  static const KeywordSet kept({kWords[0], kWords[1], kWords[2], kWords[3], kWords[4], kWords[5], kWords[6],
                                kWords[7], kWords[8], kWords[9]},
                               KeywordSet::ZeroBytes::kKept);
  const std::string_view raw(reinterpret_cast<const char*>(data), size);
  // Each set reads the raw bytes itself; only the reference gets folded text, so "ws\0cript" must
  // set the WSCRIPT bit here but not in the kept set.
  if (removed.Find(raw) != Expected(zefo::UpperWithoutZeros(raw))) std::abort();
  if (kept.Find(raw) != Expected(zefo::UpperText(raw))) std::abort();
  static const zefo::BytePatternSet bytes({kBytes[0], kBytes[1], kBytes[2], kBytes[3], kBytes[4], kBytes[5], kBytes[6]});
  uint64_t expected = 0;
  for (size_t i = 0; i < std::size(kBytes); ++i) {
    if (zefo::Contains(raw, kBytes[i])) expected |= zefo::BytePatternSet::Bit(i);
  }
  if (bytes.Find(raw) != expected) std::abort();
  // More than 16 different first bytes: the skipping pass.
  static constexpr std::string_view kMany[] = {"a1", "b2b", "c3", "d4", "e5", "f6", "g7", "h8", "i9",
                                               "j0", "k1", "l2", "m3", "n4", "o5", "p6", "MZP"};
  // The letters a to p plus 'M' give 17 distinct first bytes.
  static const zefo::BytePatternSet many({kMany[0], kMany[1], kMany[2], kMany[3], kMany[4], kMany[5], kMany[6],
                                          kMany[7], kMany[8], kMany[9], kMany[10], kMany[11], kMany[12], kMany[13],
                                          kMany[14], kMany[15], kMany[16]});
  expected = 0;
  for (size_t i = 0; i < std::size(kMany); ++i) {
    if (zefo::Contains(raw, kMany[i])) expected |= zefo::BytePatternSet::Bit(i);
  }
  if (many.Find(raw) != expected) std::abort();
  return 0;
}
