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
  // Indexes keys (copied into the index).
  void Build(const std::vector<std::string>& keys);
  // Position of the first key equal to text, or -1.
  int32_t Find(std::string_view text) const;

 private:
  static uint64_t Hash(std::string_view text);
  // The key stored at an arena offset, and its position.
  std::string_view KeyAt(uint32_t offset) const;
  int32_t PositionAt(uint32_t offset) const;

  // Keys live in one arena, each as: position (4 bytes), length (4 bytes), the bytes; so a
  // hit touches one slot and one place in the arena.
  std::vector<char> arena_;
  std::vector<uint64_t> slots_;  // high 32 bits: hash bits; low 32 bits: arena offset + 1 (0 = empty)
  uint64_t mask_ = 0;
};

}  // namespace zefo
