// A read-only view of an index image (index_format.h), checked once when opened: every
// section lies inside the image, every table's size fits its records. Lookups then check
// each offset they follow, so a damaged image can only give wrong answers, never read
// outside it.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "knowledge/index_format.h"

namespace zefo::knowledge {

struct AnchorTableView {
  uint32_t bits = 0;
  uint32_t count = 0;
  const uint8_t* starts = nullptr;  // (1 << bits) + 1 u32
  const uint8_t* entries = nullptr;  // count AnchorEntry
  bool empty() const { return count == 0; }  // then perhaps without buckets: not to be looked into
};

class IndexView {
 public:
  // Checks image; false (with why) when it is not a complete index of this version.
  // expected_identity 0: any set.
  bool Open(std::string_view image, uint64_t expected_identity, std::string* why);

  uint64_t identity() const { return identity_; }
  uint64_t size() const { return image_.size(); }

  // The name a record names (its number + 1), with its suffix (empty when there is no such
  // name, or its bytes do not hold it).
  std::string Name(uint32_t name) const;
  // Bytes of the programs section; empty when out of range.
  std::string_view Blob(uint32_t offset, uint32_t size) const;

  // Name offsets of the records of a hash table matching digest and size, through fn;
  // fn returns false to stop.
  template <typename Fn>
  void LookupHash(HashUse use, int kind, const uint8_t* digest, uint64_t size, Fn fn) const;
  bool HasHashes(HashUse use, int kind) const { return !hash_[int(use)][kind].empty(); }

  uint32_t pattern_count() const { return uint32_t(patterns_.size() / sizeof(PatternRecord)); }
  PatternRecord Pattern(uint32_t i) const;
  const AnchorTableView& anchors(int table) const { return anchors_[table]; }  // 0:4 1:2 2:4i 3:2i
  uint32_t slow_count() const { return uint32_t(slow_.size() / 4); }
  uint32_t Slow(uint32_t i) const { return Load32(reinterpret_cast<const uint8_t*>(slow_.data()) + 4 * i); }
  uint32_t logical_count() const { return uint32_t(logicals_.size() / sizeof(LogicalRecord)); }
  LogicalRecord Logical(uint32_t i) const;
  uint32_t pcre_count() const { return uint32_t(pcres_.size() / sizeof(PcreRecord)); }
  PcreRecord Pcre(uint32_t i) const;
  uint32_t compare_count() const { return uint32_t(compares_.size() / sizeof(ByteCompareRecord)); }
  ByteCompareRecord ByteCompare(uint32_t i) const;
  std::string_view report() const { return report_; }
  uint64_t hash_count() const;

 private:
  std::string_view Section(uint32_t id) const;

  std::string_view image_;
  uint64_t identity_ = 0;
  uint32_t name_count_ = 0;
  std::string_view name_blocks_, name_bytes_;  // u32 block starts; the front-coded names
  std::string_view programs_, patterns_, slow_, logicals_, pcres_, compares_, report_;
  std::string_view hash_[kHashUses][kDigestKinds];
  AnchorTableView anchors_[4];
};

template <typename Fn>
void IndexView::LookupHash(HashUse use, int kind, const uint8_t* digest, uint64_t size, Fn fn) const {
  const std::string_view t = hash_[int(use)][kind];
  const size_t width = HashRecordSize(kind), dlen = width - 12;
  const auto* base = reinterpret_cast<const uint8_t*>(t.data());
  size_t lo = 0, hi = t.size() / width;
  while (lo < hi) {
    const size_t mid = (lo + hi) / 2;
    if (std::memcmp(base + mid * width, digest, dlen) < 0) lo = mid + 1;
    else hi = mid;
  }
  for (size_t i = lo; i < t.size() / width && std::memcmp(base + i * width, digest, dlen) == 0; ++i) {
    const uint64_t s = Load64(base + i * width + dlen);
    if (s != size && s != kAnySize) continue;
    if (!fn(Load32(base + i * width + dlen + 8))) return;
  }
}

}  // namespace zefo::knowledge
