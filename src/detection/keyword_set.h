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
  // One byte through the automaton from state *s.
  void Step(char byte, uint16_t* s, uint64_t* found) const {
    const uint8_t c = class_of_[static_cast<unsigned char>(byte)];
    if (c == kSkip) return;
    const uint16_t v = next_[*s + c];
    *s = v & (kOutput - 1);
    if (v & kOutput) *found |= found_[*s / classes_];
  }
  // One automaton run over raw[from, to) from the start state.
  uint64_t Run(std::string_view raw, size_t from, size_t to) const;

  static constexpr uint8_t kSkip = 0xFF;       // the class of a removed zero byte
  static constexpr uint16_t kOutput = 0x8000;  // in next_: the target state ends a keyword
  uint8_t class_of_[256];                      // a byte's class, letters folded
  size_t classes_ = 1;                         // class 0: bytes no keyword holds
  size_t longest_ = 0;                         // characters of the longest keyword
  // The automaton: next_[state * classes_ + class] is the next state times classes_, with
  // kOutput set when that state ends a keyword; found_[state] names those keywords.
  std::vector<uint16_t> next_;
  std::vector<uint64_t> found_;
};

}  // namespace zefo
