// A fixed set of byte strings searched for in one pass over a text. Where the strings begin
// with at most 16 different bytes, the pass compares 32 bytes of the text at a time with those
// where the processor has AVX2, else 16 and looks closer only where one matches: a table of the first
// two bytes of every string, then the strings themselves. Otherwise it looks at the last two
// bytes of a window as long as the shortest string and skips ahead as far as those allow.
// Exact bytes, no folding. Built once (a function-local constant of each check); Find is
// thread-safe.
#pragma once

#include <array>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

class BytePatternSet {
 public:
  static constexpr size_t kMaxPatterns = 64;
  static constexpr size_t kVectorFirsts = 16;

  // patterns: at most kMaxPatterns, each of at least 2 bytes.
  explicit BytePatternSet(std::initializer_list<std::string_view> patterns);

  // Bit i is set when pattern i occurs in text.
  uint64_t Find(std::string_view text) const;

  static constexpr uint64_t Bit(size_t pattern) { return uint64_t{1} << pattern; }
  // The lowest pattern index of a Find result, or -1 for none.
  static int First(uint64_t found);

 private:
  static uint16_t Pair(const char* p) {
    return static_cast<uint16_t>(static_cast<unsigned char>(p[0]) | static_cast<unsigned char>(p[1]) << 8);
  }

  // The strings that may start at text[at] (its first byte matched one of the firsts).
  bool CheckStart(const char* t, size_t n, size_t at, uint64_t* found) const;
  uint64_t FindByFirstBytes(std::string_view text) const;
  uint64_t FindBySkipping(std::string_view text) const;

  std::vector<std::string> patterns_;
  uint64_t all_ = 0;
  std::string firsts_;  // the different first bytes
  std::array<uint64_t, 65536 / 64> starts_{};          // bit Pair(p) set for every string p
  std::vector<std::pair<uint16_t, uint8_t>> by_start_;  // (first two bytes, string), sorted
  size_t shortest_ = 0;
  // How far the window may move on when its last two bytes are these: 0 where a string's
  // first `shortest_` bytes may end.
  std::array<uint8_t, 65536> shift_{};
  // (the two bytes at which a string's first `shortest_` bytes end, the string), sorted.
  std::vector<std::pair<uint16_t, uint8_t>> by_end_;
};

}  // namespace zefo
