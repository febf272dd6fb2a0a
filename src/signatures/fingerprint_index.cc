/*
 * Maps fingerprint texts to the list position of their first occurrence, using an open-addressed
 * table of 32-bit slots with linear probing. Build copies the keys into an arena of position,
 * length and bytes records, numbers each distinct key in order of first arrival, and points the
 * views at its own vectors. View points the same views at tables kept elsewhere, after checking
 * them. A lookup hashes the text and walks the slots from hash & mask_ until it meets an empty
 * one. It compares the 16 hash bits stored in a slot before comparing the arena key, and on a
 * match reads the position stored in front of that key.
 */
#include "signatures/fingerprint_index.h"

#include <algorithm>
#include <cstring>

namespace zefo {

// Mixes in the length, then each full 8-byte word read in machine order, then the last 0 to 7
// bytes zero-padded into one word. A table built on one byte order therefore hashes differently on
// the other.
uint64_t FingerprintIndex::Hash(std::string_view text) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ull;
  uint64_t h = 0xA0761D6478BD642Full ^ text.size();
  size_t i = 0;
  for (; i + 8 <= text.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, text.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  // With no tail the copy is of 0 bytes and tail stays 0.
  std::memcpy(&tail, text.data() + i, text.size() - i);
  h = (h ^ tail) * kMul;
  h ^= h >> 32;
  return h * kMul;
}

// Unchecked: the offset must come from the offsets table, whose entries Build wrote or View
// bounded.
std::string_view FingerprintIndex::KeyAt(uint32_t offset) const {
  uint32_t length;
  std::memcpy(&length, arena_.data() + offset + 4, 4);
  return std::string_view(arena_.data() + offset + 8, length);
}

int32_t FingerprintIndex::PositionAt(uint32_t offset) const {
  int32_t position;
  std::memcpy(&position, arena_.data() + offset, 4);
  return position;
}

uint32_t FingerprintIndex::Slot(uint64_t s) const {
  uint32_t v;
  std::memcpy(&v, slots_.data() + 4 * s, 4);
  return v;
}

uint32_t FingerprintIndex::OffsetOf(uint32_t number) const {
  uint32_t v;
  std::memcpy(&v, offsets_.data() + 4 * size_t{number}, 4);
  return v;
}

void FingerprintIndex::Build(const std::vector<std::string>& keys) {
  std::vector<char>& arena = owned_arena_;
  std::vector<uint32_t>& slots = owned_slots_;
  std::vector<uint32_t>& offsets = owned_offsets_;
  arena.clear();
  offsets.clear();
  const size_t count = std::min(keys.size(), kMaxKeys);
  // Capacity is a power of two, at least 16 and at least twice the key count, so at most half the
  // slots fill and a probe always meets an empty one. For example, 3 keys give 16 slots and 32,767
  // keys give 65,536.
  size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  slots.assign(capacity, 0);
  mask_ = capacity - 1;
  size_t bytes = 0;
  for (size_t i = 0; i < count; ++i) bytes += 8 + keys[i].size();
  arena.reserve(bytes);
  offsets.reserve(count);
  const auto key_at = [&arena](uint32_t offset) {
    uint32_t length;
    std::memcpy(&length, arena.data() + offset + 4, 4);
    return std::string_view(arena.data() + offset + 8, length);
  };
  for (size_t i = 0; i < count; ++i) {
    const std::string& key = keys[i];
    const uint64_t h = Hash(key);
    // The top 16 hash bits go in the slot's high half, so most slots holding other keys are passed
    // over without touching the arena.
    const uint32_t tag = static_cast<uint32_t>(h >> 48) << 16;
    for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
      const uint32_t slot = slots[s];
      if (slot == 0) {
        // Numbers count distinct keys only, while the stored position is i, the key's place in the
        // input list; after a repeated key the two differ.
        const uint32_t number = static_cast<uint32_t>(offsets.size());
        const uint32_t offset = static_cast<uint32_t>(arena.size());
        const int32_t position = static_cast<int32_t>(i);
        const uint32_t length = static_cast<uint32_t>(key.size());
        arena.resize(arena.size() + 8 + key.size());
        std::memcpy(arena.data() + offset, &position, 4);
        std::memcpy(arena.data() + offset + 4, &length, 4);
        std::memcpy(arena.data() + offset + 8, key.data(), key.size());
        offsets.push_back(offset);
        // Number + 1 keeps 0 free to mean empty. With kMaxKeys = 65535 keys the largest value is
        // 65535, which still fits the low 16 bits.
        slots[s] = tag | (number + 1);
        break;
      }
      // An equal earlier key keeps its place: the first record wins.
      if ((slot & 0xFFFF0000u) == tag && key_at(offsets[(slot & 0xFFFF) - 1]) == key) break;
    }
  }
  // The views are set only after the last resize, when the vectors' buffers no longer move.
  arena_ = std::string_view(arena.data(), arena.size());
  slots_ = std::string_view(reinterpret_cast<const char*>(slots.data()), slots.size() * 4);
  offsets_ = std::string_view(reinterpret_cast<const char*>(offsets.data()), offsets.size() * 4);
}

// Resets first, so a failed check leaves an empty index rather than a part-built one.
bool FingerprintIndex::View(std::string_view arena, std::string_view slot_table, std::string_view offsets,
                            uint32_t positions) {
  *this = FingerprintIndex();
  const size_t capacity = slot_table.size() / 4, keys = offsets.size() / 4;
  // Slots: a power of two of at least 16, one free at least (so that a search ends).
  if (slot_table.size() % 4 || offsets.size() % 4 || capacity < 16 || (capacity & (capacity - 1)) || keys >= capacity ||
      keys > kMaxKeys || arena.size() > UINT32_MAX) {
    return false;
  }
  arena_ = arena, slots_ = slot_table, offsets_ = offsets;
  bool ok = true;
  for (uint32_t k = 0; k < keys && ok; ++k) {
    const uint32_t offset = OffsetOf(k);
    // Written as differences so that offset + 8 cannot overflow.
    ok = offset <= arena.size() && arena.size() - offset >= 8;
    if (!ok) break;
    uint32_t length;
    std::memcpy(&length, arena.data() + offset + 4, 4);
    const int32_t position = PositionAt(offset);
    // Bounding positions by the caller's record count keeps every Find result a valid index into
    // the caller's lists.
    ok = length <= arena.size() - offset - 8 && position >= 0 && static_cast<uint32_t>(position) < positions;
  }
  size_t free = 0;
  for (size_t s = 0; s < capacity && ok; ++s) {
    const uint32_t slot = Slot(s);
    if (slot == 0) ++free;
    // Every slot must name a key: its low half must be at most keys, and nonzero whenever the slot
    // is in use, because lookups take (slot & 0xFFFF) - 1.
    ok = (slot & 0xFFFF) <= keys;
    if (ok && slot != 0) ok = (slot & 0xFFFF) != 0;
  }
  if (!ok || free == 0) {
    *this = FingerprintIndex();
    return false;
  }
  mask_ = capacity - 1;
  return true;
}

int64_t FingerprintIndex::KeyOffset(std::string_view text) const {
  // An index that was neither built nor viewed has no slots and finds nothing.
  if (slots_.empty()) return -1;
  const uint64_t h = Hash(text);
  const uint32_t tag = static_cast<uint32_t>(h >> 48) << 16;
  for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
    const uint32_t slot = Slot(s);
    if (slot == 0) return -1;
    if ((slot & 0xFFFF0000u) == tag) {
      const uint32_t offset = OffsetOf((slot & 0xFFFF) - 1);
      // Equal tags with a different key are collisions, and the probe goes on.
      if (KeyAt(offset) == text) return offset;
    }
  }
}

int32_t FingerprintIndex::Find(std::string_view text) const {
  const int64_t offset = KeyOffset(text);
  return offset < 0 ? -1 : PositionAt(static_cast<uint32_t>(offset));
}

std::string_view FingerprintIndex::KeyAtChecked(uint32_t offset) const {
  // On failure this returns the default view, whose data pointer is null. FromParts uses that to
  // tell failure apart from a valid empty key, whose data points into the arena.
  if (offset > arena_.size() || arena_.size() - offset < 8) return {};
  uint32_t length;
  std::memcpy(&length, arena_.data() + offset + 4, 4);
  if (length > arena_.size() - offset - 8) return {};
  return KeyAt(offset);
}

}  // namespace zefo
