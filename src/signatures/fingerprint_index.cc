#include "signatures/fingerprint_index.h"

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

void FingerprintIndex::Build(const std::vector<std::string>* keys) {
  keys_ = keys;
  size_t capacity = 16;
  while (capacity < keys->size() * 2) capacity *= 2;
  slots_.assign(capacity, 0);
  mask_ = capacity - 1;
  for (size_t i = 0; i < keys->size(); ++i) {
    const std::string& key = (*keys)[i];
    const uint64_t h = Hash(key);
    const uint64_t tag = h & 0xFFFFFFFF00000000ull;
    for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
      uint64_t slot = slots_[s];
      if (slot == 0) {
        slots_[s] = tag | (i + 1);
        break;
      }
      // An equal earlier key keeps its place: the first record wins.
      if ((slot & 0xFFFFFFFF00000000ull) == tag && (*keys)[(slot & 0xFFFFFFFF) - 1] == key) break;
    }
  }
}

int32_t FingerprintIndex::Find(std::string_view text) const {
  if (!keys_ || slots_.empty()) return -1;
  const uint64_t h = Hash(text);
  const uint64_t tag = h & 0xFFFFFFFF00000000ull;
  for (uint64_t s = h & mask_;; s = (s + 1) & mask_) {
    uint64_t slot = slots_[s];
    if (slot == 0) return -1;
    if ((slot & 0xFFFFFFFF00000000ull) == tag) {
      size_t pos = (slot & 0xFFFFFFFF) - 1;
      if ((*keys_)[pos] == text) return static_cast<int32_t>(pos);
    }
  }
}

}  // namespace zefo
