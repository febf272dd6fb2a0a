#include "signatures/fingerprint_index.h"

#include <algorithm>
#include <cstring>

namespace zefo {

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
  std::memcpy(&tail, text.data() + i, text.size() - i);
  h = (h ^ tail) * kMul;
  h ^= h >> 32;
  return h * kMul;
}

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

void FingerprintIndex::Build(const std::vector<std::string>& keys) {
  arena_.clear();
  offsets_.clear();
  const size_t count = std::min(keys.size(), kMaxKeys);
  size_t capacity = 16;
  while (capacity < count * 2) capacity *= 2;
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  for (size_t i = 0; i < count; ++i) {
    const std::string& key = keys[i];
    const uint64_t h = Hash(key);
    const uint32_t tag = static_cast<uint32_t>(h >> 48) << 16;
    for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
      const uint32_t slot = slots_[s];
      if (slot == 0) {
        const uint32_t number = static_cast<uint32_t>(offsets_.size());
        const uint32_t offset = static_cast<uint32_t>(arena_.size());
        const int32_t position = static_cast<int32_t>(i);
        const uint32_t length = static_cast<uint32_t>(key.size());
        arena_.resize(arena_.size() + 8 + key.size());
        std::memcpy(arena_.data() + offset, &position, 4);
        std::memcpy(arena_.data() + offset + 4, &length, 4);
        std::memcpy(arena_.data() + offset + 8, key.data(), key.size());
        offsets_.push_back(offset);
        slots_[s] = tag | (number + 1);
        break;
      }
      // An equal earlier key keeps its place: the first record wins.
      if ((slot & 0xFFFF0000u) == tag && KeyAt(offsets_[(slot & 0xFFFF) - 1]) == key) break;
    }
  }
}

int32_t FingerprintIndex::Find(std::string_view text) const {
  if (slots_.empty()) return -1;
  const uint64_t h = Hash(text);
  const uint32_t tag = static_cast<uint32_t>(h >> 48) << 16;
  for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
    const uint32_t slot = slots_[s];
    if (slot == 0) return -1;
    if ((slot & 0xFFFF0000u) == tag) {
      const uint32_t offset = offsets_[(slot & 0xFFFF) - 1];
      if (KeyAt(offset) == text) return PositionAt(offset);
    }
  }
}

}  // namespace zefo
