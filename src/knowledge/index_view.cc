/*
 * Checks an index image once, then reads records out of it. IndexChecksum folds the header
 * (checksum field zeroed), the directory and sampled section bytes through Mix and Sum. Open
 * checks the magic, version, length, directory bounds and checksum, then the name blocks, the
 * record table sizes and each anchor table's buckets, and keeps a view of every section. The
 * accessors rely on those checks, bound their own index or offset, and give an empty or zeroed
 * result when it is out of range.
 */
#include "knowledge/index_view.h"

namespace zefo::knowledge {
namespace {

// Folds one 64-bit word into h by xor with the word, a constant and two shifts of h, then a
// multiply, so the same words in another order give another h.
inline uint64_t Mix(uint64_t h, uint64_t v) {
  h ^= v + 0x9e3779b97f4a7c15ULL + (h << 6) + (h >> 2);
  return h * 0xff51afd7ed558ccdULL;
}

// Mixes little-endian 8-byte words, zero-pads the tail into one last word, then mixes the length.
// 13 bytes give one full word, a last word of 5 bytes and 3 zeros, then 13, so trailing zero bytes
// still change the sum.
uint64_t Sum(uint64_t h, std::string_view bytes) {
  const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
  size_t n = bytes.size(), i = 0;
  for (; i + 8 <= n; i += 8) h = Mix(h, Load64(p + i));
  uint64_t last = 0;
  std::memcpy(&last, p + i, n - i);
  return Mix(Mix(h, last), n);
}

}  // namespace

uint64_t IndexChecksum(std::string_view image) {
  if (image.size() < kHeaderSize) return 0;
  // The stored checksum lies at bytes 32 to 39; it is zeroed in a copy so the stored value never
  // feeds into itself.
  std::string head(image.substr(0, kHeaderSize));
  std::memset(&head[32], 0, 8);
  uint64_t h = Sum(0x5a45464f, head);
  const auto* p = reinterpret_cast<const uint8_t*>(image.data());
  const uint32_t n = Load32(p + 40);
  // A directory running past the image stops the sum at the header; Open refuses such an image
  // before it asks for the checksum.
  if (kHeaderSize + uint64_t(n) * kDirectoryEntrySize > image.size()) return h;
  h = Sum(h, image.substr(kHeaderSize, size_t(n) * kDirectoryEntrySize));
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = p + kHeaderSize + size_t(i) * kDirectoryEntrySize;
    const uint64_t off = Load64(e + 8), size = Load64(e + 16);
    if (off > image.size() || size > image.size() - off) return h;
    const std::string_view s = image.substr(off, size);
    if (s.size() <= (size_t{1} << 20)) {
      h = Sum(h, s);
      continue;
    }
    h = Sum(h, s.substr(0, 4096));
    // Samples 64 bytes at each whole MiB that has more than 64 bytes after it. A section of 3 MiB
    // + 10 bytes is sampled at 1 and 2 MiB but not at 3 MiB, besides its first and last 4 KiB.
    for (size_t at = 1 << 20; at + 64 < s.size(); at += 1 << 20) h = Sum(h, s.substr(at, 64));
    h = Sum(h, s.substr(s.size() - 4096));
  }
  return h;
}

// Scans the directory and returns the first entry with a matching id; an absent section gives an
// empty view. Open has checked every entry's bounds, so substr stays in range.
std::string_view IndexView::Section(uint32_t id) const {
  const auto* p = reinterpret_cast<const uint8_t*>(image_.data());
  const uint32_t n = Load32(p + 40);
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = p + kHeaderSize + size_t(i) * kDirectoryEntrySize;
    if (Load32(e) == id) return image_.substr(Load64(e + 8), Load64(e + 16));
  }
  return {};
}

bool IndexView::Open(std::string_view image, uint64_t expected_identity, std::string* why) {
  *this = IndexView();
  if (image.size() < kHeaderSize || std::memcmp(image.data(), kIndexMagic, 8) != 0) {
    return *why = "not an index", false;
  }
  const auto* p = reinterpret_cast<const uint8_t*>(image.data());
  if (Load32(p + 8) != kIndexVersion || Load32(p + 12) != kRulesRevision) return *why = "another version", false;
  // The length recorded at offset 24 must be the image's own, so a truncated file stops here.
  if (Load64(p + 24) != image.size()) return *why = "wrong length", false;
  const uint32_t n = Load32(p + 40);
  if (n > 1024 || kHeaderSize + uint64_t(n) * kDirectoryEntrySize > image.size()) return *why = "bad directory", false;
  for (uint32_t i = 0; i < n; ++i) {
    const uint8_t* e = p + kHeaderSize + size_t(i) * kDirectoryEntrySize;
    const uint64_t off = Load64(e + 8), size = Load64(e + 16);
    // Testing size > size - off instead of off + size > size keeps the check from wrapping around;
    // offsets must also be multiples of 8.
    if (off > image.size() || size > image.size() - off || off % 8) return *why = "section out of bounds", false;
  }
  if (IndexChecksum(image) != Load64(p + 32)) return *why = "checksum mismatch", false;
  identity_ = Load64(p + 16);
  if (expected_identity && identity_ != expected_identity) return *why = "another set", false;
  // Section reads image_, so image_ is set before the first Section call.
  image_ = image;
  const std::string_view names = Section(kSecNames);
  if (names.size() < 8) return *why = "bad names", false;
  const auto* np = reinterpret_cast<const uint8_t*>(names.data());
  const uint32_t name_count = Load32(np), blocks = Load32(np + 4);
  // The block count must be the name count divided by 16, rounded up: 33 names need 3 blocks, and
  // 0 names need none.
  if (blocks != (uint64_t{name_count} + kNamesPerBlock - 1) / kNamesPerBlock ||
      8 + uint64_t{blocks} * 4 > names.size()) {
    return *why = "bad names", false;
  }
  name_blocks_ = names.substr(8, size_t{blocks} * 4);
  name_bytes_ = names.substr(8 + size_t{blocks} * 4);
  // Blocks start at 0 and rise within the bytes, so that a name's read stays in them.
  for (uint32_t b = 0, prev = 0; b < blocks; ++b) {
    const uint32_t at = Load32(np + 8 + 4 * size_t{b});
    if ((b == 0 && at != 0) || at < prev || at > name_bytes_.size()) return *why = "bad names", false;
    prev = at;
  }
  name_count_ = name_count;
  programs_ = Section(kSecPrograms);
  patterns_ = Section(kSecPatterns);
  slow_ = Section(kSecSlow);
  logicals_ = Section(kSecLogical);
  pcres_ = Section(kSecPcre);
  compares_ = Section(kSecByteCompare);
  report_ = Section(kSecReport);
  for (int u = 0; u < kHashUses; ++u) {
    for (int k = 0; k < kDigestKinds; ++k) {
      hash_[u][k] = Section(kSecHashBase + u * 3 + k);
      if (hash_[u][k].size() % HashRecordSize(k)) return *why = "bad hash table", false;
    }
  }
  if (patterns_.size() % sizeof(PatternRecord) || slow_.size() % 4 || logicals_.size() % sizeof(LogicalRecord) ||
      pcres_.size() % sizeof(PcreRecord) || compares_.size() % sizeof(ByteCompareRecord)) {
    return *why = "bad record table", false;
  }
  const SectionId ids[4] = {kSecAnchor4, kSecAnchor2, kSecAnchor4I, kSecAnchor2I};
  for (int t = 0; t < 4; ++t) {
    const std::string_view s = Section(ids[t]);
    // All four anchor tables must be present, since an absent one has size 0.
    if (s.size() < 8) return *why = "bad anchor table", false;
    const auto* a = reinterpret_cast<const uint8_t*>(s.data());
    AnchorTableView v;
    v.bits = Load32(a), v.count = Load32(a + 4);
    // A table of 2-byte keys has a bucket for each key, unless it is empty.
    if (v.bits > 28 || (t % 2 == 1 && v.bits != 16 && !(v.count == 0 && v.bits == 0))) {
      return *why = "bad anchor table", false;
    }
    // A table holds bits and count, then (1 << bits) + 1 bucket starts of 4 bytes, then count
    // entries of 8 bytes. With bits 16 and count 10 it needs 8 + 65537 * 4 + 80 = 262236 bytes.
    const uint64_t need = 8 + ((uint64_t{1} << v.bits) + 1) * 4 + uint64_t(v.count) * 8;
    if (need != s.size()) return *why = "bad anchor table", false;
    v.starts = a + 8;
    v.entries = v.starts + ((size_t{1} << v.bits) + 1) * 4;
    // Bucket starts must rise and end at the count, so that a lookup stays in the table.
    uint32_t prev = 0;
    for (size_t b = 0; b <= (size_t{1} << v.bits); ++b) {
      const uint32_t x = Load32(v.starts + 4 * b);
      if (x < prev || x > v.count) return *why = "bad anchor table", false;
      prev = x;
    }
    if (prev != v.count) return *why = "bad anchor table", false;
    anchors_[t] = v;
  }
  return true;
}

namespace {

// A LEB128 number of at most 32 bits from bytes[*at, end).
bool ReadVarint(std::string_view bytes, size_t* at, size_t end, uint32_t* v) {
  uint64_t x = 0;
  for (int shift = 0; shift < 35; shift += 7) {
    if (*at >= end) return false;
    const uint8_t b = uint8_t(bytes[(*at)++]);
    x |= uint64_t(b & 0x7f) << shift;
    if (!(b & 0x80)) {
      if (x > UINT32_MAX) return false;
      *v = uint32_t(x);
      return true;
    }
  }
  return false;
}

}  // namespace

std::string IndexView::Name(uint32_t name) const {
  if (name == 0 || name > name_count_) return {};
  const uint32_t number = name - 1, block = number / kNamesPerBlock;
  const size_t blocks = name_blocks_.size() / 4;
  const auto* starts = reinterpret_cast<const uint8_t*>(name_blocks_.data());
  // Open made the block count the rounded-up name count, so block is in range. A block ends where
  // the next one starts, or else at the end of the bytes.
  size_t at = Load32(starts + 4 * size_t{block});
  const size_t end = block + 1 < blocks ? Load32(starts + 4 * (size_t{block} + 1)) : name_bytes_.size();
  std::string current;
  bool unofficial = false;
  // Decodes from the block's first name up to the wanted one, each name reusing the shared start
  // of the one before it. Name 20 is number 19 in block 1 and takes four steps; the low bit of
  // rest marks the suffix.
  for (uint32_t i = 0; i <= number % kNamesPerBlock; ++i) {
    uint32_t shared, rest;
    if (!ReadVarint(name_bytes_, &at, end, &shared) || !ReadVarint(name_bytes_, &at, end, &rest)) return {};
    const size_t n = rest >> 1;
    if (shared > current.size() || n > end - at) return {};
    current.resize(shared);
    current.append(name_bytes_.substr(at, n));
    at += n;
    unofficial = rest & 1;
  }
  if (unofficial) current += kUnofficialSuffix;
  return current;
}

std::string_view IndexView::Blob(uint32_t offset, uint32_t size) const {
  // Summed in 64 bits: offset 0xfffffff0 with size 0x20 would wrap to 0x10 in 32 bits and pass.
  if (uint64_t(offset) + size > programs_.size()) return {};
  return programs_.substr(offset, size);
}

PatternRecord IndexView::Pattern(uint32_t i) const {
  PatternRecord r{};
  // Copies the packed record out of an image that may be unaligned; an index out of range gives a
  // zeroed record, as in the other record readers.
  if (i < pattern_count()) std::memcpy(&r, patterns_.data() + size_t(i) * sizeof r, sizeof r);
  return r;
}

LogicalRecord IndexView::Logical(uint32_t i) const {
  LogicalRecord r{};
  if (i < logical_count()) std::memcpy(&r, logicals_.data() + size_t(i) * sizeof r, sizeof r);
  return r;
}

ByteCompareRecord IndexView::ByteCompare(uint32_t i) const {
  ByteCompareRecord r{};
  if (i < compare_count()) std::memcpy(&r, compares_.data() + size_t(i) * sizeof r, sizeof r);
  return r;
}

PcreRecord IndexView::Pcre(uint32_t i) const {
  PcreRecord r{};
  if (i < pcre_count()) std::memcpy(&r, pcres_.data() + size_t(i) * sizeof r, sizeof r);
  return r;
}

uint64_t IndexView::hash_count() const {
  uint64_t n = 0;
  for (int u = 0; u < kHashUses; ++u) {
    for (int k = 0; k < kDigestKinds; ++k) n += hash_[u][k].size() / HashRecordSize(k);
  }
  return n;
}

}  // namespace zefo::knowledge
