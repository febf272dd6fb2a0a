/*
 * Builds two indexes once over up to 64 byte strings and answers Find with one bit per string
 * found. The vector scan uses firsts_, the starts_ bitset and by_start_ to confirm strings at each
 * position whose byte is a first byte; the skipping scan uses shift_ and by_end_, keyed by a
 * window's last two bytes. Both stop once found equals all_.
 */
#include "detection/byte_pattern_set.h"

#include <algorithm>
#include <cstdint>
#include <cstring>
#include <stdexcept>
#include <functional>
#ifdef __SSE2__
#include <emmintrin.h>
#endif
#if defined(__x86_64__) && defined(__GNUC__)
#include <immintrin.h>
#endif
#include <stdexcept>

namespace zefo {

BytePatternSet::BytePatternSet(std::initializer_list<std::string_view> patterns) {
  // An empty set is refused, so all_ has at least one bit and the empty result never counts as all
  // found.
  if (patterns.size() > kMaxPatterns || patterns.size() == 0) throw std::invalid_argument("1 to 64 byte strings");
  shortest_ = SIZE_MAX;
  for (std::string_view p : patterns) {
    if (p.size() < 2) throw std::invalid_argument("byte string shorter than 2 bytes");
    shortest_ = std::min(shortest_, p.size());
    all_ |= Bit(patterns_.size());
    patterns_.emplace_back(p);
  }
  // Capped at 255 so shifts fit uint8_t; longer strings are still compared whole by memcmp.
  shortest_ = std::min<size_t>(shortest_, 255);
  shift_.fill(static_cast<uint8_t>(shortest_ - 1));
  for (size_t k = 0; k < patterns_.size(); ++k) {
    const char* p = patterns_[k].data();
    // For shortest_ 4 and string abcd, pairs ab, bc, cd get shifts 2, 1, 0; a pair in no prefix
    // keeps 3, which moves the window start to the old pair's second byte.
    for (size_t j = 0; j + 2 <= shortest_; ++j) {
      uint8_t& s = shift_[Pair(p + j)];
      s = std::min<uint8_t>(s, static_cast<uint8_t>(shortest_ - 2 - j));
    }
    // Stored under the pair whose shift is 0 for this string, where a stopped window looks it up.
    by_end_.emplace_back(Pair(p + shortest_ - 2), static_cast<uint8_t>(k));
    const uint16_t start = Pair(p);
    // Bit Pair(p) lets CheckStart reject a position without searching by_start_.
    starts_[start >> 6] |= uint64_t{1} << (start & 63);
    by_start_.emplace_back(start, static_cast<uint8_t>(k));
    if (firsts_.find(p[0]) == std::string::npos) firsts_ += p[0];
  }
  std::sort(by_end_.begin(), by_end_.end());
  std::sort(by_start_.begin(), by_start_.end());
}

#if defined(__x86_64__) && defined(__GNUC__)
namespace {

// 32 bytes at a time where the processor has AVX2 (asked once).
__attribute__((target("avx2"))) size_t FirstBytesAvx2(const char* t, size_t n, const std::string& firsts,
                                                      const std::function<bool(size_t)>& check) {
  __m256i first[BytePatternSet::kVectorFirsts];
  const size_t count = firsts.size();
  for (size_t k = 0; k < count; ++k) first[k] = _mm256_set1_epi8(firsts[k]);
  size_t i = 0;
  for (; i + 32 <= n; i += 32) {
    const __m256i v = _mm256_loadu_si256(reinterpret_cast<const __m256i*>(t + i));
    __m256i hit = _mm256_cmpeq_epi8(v, first[0]);
    for (size_t k = 1; k < count; ++k) hit = _mm256_or_si256(hit, _mm256_cmpeq_epi8(v, first[k]));
    // Each set bit is an offset whose byte equals some first byte; ctz visits them in ascending
    // order and mask &= mask - 1 clears each.
    for (unsigned mask = static_cast<unsigned>(_mm256_movemask_epi8(hit)); mask; mask &= mask - 1) {
      if (check(i + static_cast<size_t>(__builtin_ctz(mask)))) return SIZE_MAX;
    }
  }
  // The first offset no full 32-byte block covered; the 16-byte and byte loops go on from there.
  return i;
}

bool HasAvx2() {
  static const bool has = __builtin_cpu_supports("avx2");
  return has;
}

}  // namespace
#endif

uint64_t BytePatternSet::Find(std::string_view text) const {
#ifdef __SSE2__
  // The vector arrays hold kVectorFirsts entries, so sets with more distinct first bytes take the
  // skipping scan.
  if (firsts_.size() <= kVectorFirsts) return FindByFirstBytes(text);
#endif
  return FindBySkipping(text);
}

bool BytePatternSet::CheckStart(const char* t, size_t n, size_t at, uint64_t* found) const {
  // A pair needs two bytes, so the last byte alone never starts a string.
  if (at + 1 >= n) return false;
  const uint16_t pair = Pair(t + at);
  if (!(starts_[pair >> 6] >> (pair & 63) & 1)) return false;
  auto it = std::lower_bound(by_start_.begin(), by_start_.end(), std::make_pair(pair, uint8_t{0}));
  for (; it != by_start_.end() && it->first == pair; ++it) {
    const std::string& p = patterns_[it->second];
    // A string already found is not compared again; the size test keeps memcmp inside the text.
    if (!(*found & Bit(it->second)) && p.size() <= n - at && std::memcmp(t + at, p.data(), p.size()) == 0) {
      *found |= Bit(it->second);
    }
  }
  return *found == all_;
}

uint64_t BytePatternSet::FindByFirstBytes(std::string_view text) const {
  uint64_t found = 0;
  const char* t = text.data();
  const size_t n = text.size();
  size_t i = 0;
#if defined(__x86_64__) && defined(__GNUC__)
  const auto check = [&](size_t at) { return CheckStart(t, n, at, &found); };
  if (HasAvx2()) {
    i = FirstBytesAvx2(t, n, firsts_, check);
    if (i == SIZE_MAX) return found;
  }
#endif
#ifdef __SSE2__
  __m128i first[kVectorFirsts];
  const size_t count = firsts_.size();
  for (size_t k = 0; k < count; ++k) first[k] = _mm_set1_epi8(firsts_[k]);
  // i goes on from where the 32-byte blocks stopped, or from 0 without AVX2.
  for (; i + 16 <= n; i += 16) {
    const __m128i v = _mm_loadu_si128(reinterpret_cast<const __m128i*>(t + i));
    __m128i hit = _mm_cmpeq_epi8(v, first[0]);
    for (size_t k = 1; k < count; ++k) hit = _mm_or_si128(hit, _mm_cmpeq_epi8(v, first[k]));
    for (unsigned mask = static_cast<unsigned>(_mm_movemask_epi8(hit)); mask; mask &= mask - 1) {
      if (CheckStart(t, n, i + static_cast<size_t>(__builtin_ctz(mask)), &found)) return found;
    }
  }
#endif
  for (; i < n; ++i) {
    if (firsts_.find(t[i]) != std::string::npos && CheckStart(t, n, i, &found)) return found;
  }
  return found;
}

uint64_t BytePatternSet::FindBySkipping(std::string_view text) const {
  uint64_t found = 0;
  const char* t = text.data();
  const size_t n = text.size();
  if (n < shortest_) return 0;
  // e: where the last two bytes of the window [e + 2 - shortest_, e + 2) start.
  for (size_t e = shortest_ - 2; e + 1 < n;) {
    const uint16_t pair = Pair(t + e);
    if (const uint8_t s = shift_[pair]) {
      e += s;
      continue;
    }
    // With shortest_ 4 and e 5 the window is bytes 3 to 6, and candidates are compared from 3.
    const size_t at = e + 2 - shortest_;
    auto it = std::lower_bound(by_end_.begin(), by_end_.end(), std::make_pair(pair, uint8_t{0}));
    for (; it != by_end_.end() && it->first == pair; ++it) {
      const std::string& p = patterns_[it->second];
      if (!(found & Bit(it->second)) && p.size() <= n - at && std::memcmp(t + at, p.data(), p.size()) == 0) {
        found |= Bit(it->second);
        if (found == all_) return found;
      }
    }
    // Shift 0 gave no safe jump, so the window moves one byte.
    ++e;
  }
  return found;
}

int BytePatternSet::First(uint64_t found) { return found ? __builtin_ctzll(found) : -1; }

}  // namespace zefo
