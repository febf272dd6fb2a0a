// A fixed set of keywords searched for in one pass over a file's bytes, with the answers the
// substring tests on the upper-cased text would give (ASCII letters folded to upper case,
// zero bytes removed first when the set says so). Built once; Find is thread-safe.
#pragma once

#include <cstdint>
#include <string_view>
#include <vector>

namespace zefo {

class KeywordSet {
 public:
  static constexpr size_t kMaxKeywords = 64;
  enum class ZeroBytes { kKept, kRemoved };

  // keywords: upper-case text without zero bytes, at most kMaxKeywords, none empty.
  KeywordSet(std::initializer_list<std::string_view> keywords, ZeroBytes zeros);

  // Bit i is set when keyword i occurs in the folded text of raw.
  uint64_t Find(std::string_view raw) const;

  static constexpr uint64_t Bit(size_t keyword) { return uint64_t{1} << keyword; }

 private:
  uint16_t Next(uint16_t state, uint8_t byte_class) const { return next_[state * classes_ + byte_class]; }

  static constexpr uint8_t kSkip = 0xFF;  // the class of a removed zero byte
  uint8_t class_of_[256];                 // a byte's class, letters folded
  size_t classes_ = 1;                    // class 0: bytes no keyword holds
  std::vector<uint16_t> next_;            // the automaton: state x class -> state
  std::vector<uint64_t> found_;           // keywords that end in a state
};

}  // namespace zefo
