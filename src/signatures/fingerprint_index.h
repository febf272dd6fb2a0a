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
  FingerprintIndex() = default;
  FingerprintIndex(const FingerprintIndex&) = delete;  // the views would point into the other's tables
  FingerprintIndex& operator=(const FingerprintIndex&) = delete;
  FingerprintIndex(FingerprintIndex&&) = default;  // a vector keeps its bytes when moved
  FingerprintIndex& operator=(FingerprintIndex&&) = default;

  // Indexes keys (copied into the index); at most kMaxKeys of them, the rest are left out.
  static constexpr size_t kMaxKeys = 65535;
  void Build(const std::vector<std::string>& keys);
  // Position of the first key equal to text, or -1.
  int32_t Find(std::string_view text) const;
  // The arena offset of the key equal to text, or -1.
  int64_t KeyOffset(std::string_view text) const;
  // The key at an arena offset, or empty when the offset holds none within the arena.
  std::string_view KeyAtChecked(uint32_t offset) const;

  // The index's three tables as bytes (see below), to be kept and viewed again with View.
  std::string_view arena() const { return arena_; }
  std::string_view slot_bytes() const { return slots_; }
  std::string_view offsets() const { return offsets_; }
  // Uses tables that Build made, kept elsewhere (they must outlive the index) and checked
  // here first: every slot names a key, every key lies inside the arena, and every position
  // is below positions. False (and an empty index) when they do not hold.
  bool View(std::string_view arena, std::string_view slot_table, std::string_view offsets, uint32_t positions);

 private:
  static uint64_t Hash(std::string_view text);
  // The key stored at an arena offset, and its position.
  std::string_view KeyAt(uint32_t offset) const;
  int32_t PositionAt(uint32_t offset) const;
  uint32_t Slot(uint64_t s) const;
  uint32_t OffsetOf(uint32_t number) const;

  // Keys live in one arena, each as: position (4 bytes), length (4 bytes), the bytes; so a
  // hit touches one slot and one place in the arena.
  // Slots of 32 bits, so that a full table of 32,767 keys keeps its slots in 256 KiB: high 16
  // bits hash bits, low 16 bits the key's number + 1 (0 = empty).
  // Offsets: the arena offset of each key by number, 32 bits each. All numbers in the
  // machine's order. Built tables are owned here; viewed ones are not.
  std::vector<char> owned_arena_;
  std::vector<uint32_t> owned_slots_, owned_offsets_;
  std::string_view arena_, slots_, offsets_;
  uint64_t mask_ = 0;
};

}  // namespace zefo
