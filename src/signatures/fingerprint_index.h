// A hash index over a list of fingerprint texts: the position of the first equal text in
// constant time (exact, case-sensitive comparison).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

class FingerprintIndex {
 public:
  // Indexes keys; the keys must outlive the index and stay unchanged.
  void Build(const std::vector<std::string>* keys);
  // Position of the first key equal to text, or -1.
  int32_t Find(std::string_view text) const;

 private:
  static uint64_t Hash(std::string_view text);
  const std::vector<std::string>* keys_ = nullptr;
  std::vector<uint64_t> slots_;  // high 32 bits: hash bits; low 32 bits: position + 1 (0 = empty)
  uint64_t mask_ = 0;
};

}  // namespace zefo
