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
  // Indexes keys (copied into the index); at most kMaxKeys of them, the rest are left out.
  static constexpr size_t kMaxKeys = 65535;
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
  // Slots of 32 bits, so that a full table of 32,767 keys keeps its slots in 256 KiB: high 16
  // bits hash bits, low 16 bits the key's number + 1 (0 = empty).
  std::vector<uint32_t> slots_;
  std::vector<uint32_t> offsets_;  // arena offset of each key by number
  uint64_t mask_ = 0;
};

}  // namespace zefo
