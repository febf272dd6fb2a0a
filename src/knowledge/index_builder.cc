/*
 * Collects signature records in memory and serializes them into one index image. The Add calls
 * append to per-kind buffers: front-coded names, a program blob area, flat hash records, pattern
 * records and their anchor lists. Finish sorts the hash tables, buckets the anchor lists, places
 * each section at an 8-byte boundary behind a header and directory, and stamps a checksum. Numbers
 * returned by AddName, AddBlob and AddLogical are positions that later records refer to.
 */
#include "knowledge/index_builder.h"

#include <algorithm>
#include <numeric>

namespace zefo::knowledge {
namespace {

void Put32(std::string* s, uint32_t v) { s->append(reinterpret_cast<const char*>(&v), 4); }
void Put64(std::string* s, uint64_t v) { s->append(reinterpret_cast<const char*>(&v), 8); }
// Pads with zero bytes to the next multiple of 8; 13 bytes become 16.
void Align8(std::string* s) { s->resize((s->size() + 7) & ~size_t{7}, '\0'); }

// Sorted fixed-width records of one hash table: digest bytes, then the size.
std::string SortedHashes(const std::string& flat, int kind) {
  // Each record holds the digest, an 8-byte size and a 4-byte name number, so the digest takes
  // width minus 12 bytes.
  const size_t width = HashRecordSize(kind), digest = width - 12;
  const size_t n = flat.size() / width;
  const char* base = flat.data();
  // Sorted by the digest's first eight bytes (big-endian, so that the order is memcmp's),
  // the rare ties by the whole record.
  std::vector<std::pair<uint64_t, uint32_t>> order(n);
  for (size_t i = 0; i < n; ++i) {
    uint64_t k = 0;
    for (int b = 0; b < 8; ++b) k = (k << 8) | uint8_t(base[i * width + size_t(b)]);
    order[i] = {k, uint32_t(i)};
  }
  // Tie-break for equal leading bytes: the whole digest by memcmp, then the size; the name number
  // is never compared.
  auto whole = [&](uint32_t a, uint32_t b) {
    const int c = std::memcmp(base + size_t(a) * width, base + size_t(b) * width, digest);
    if (c) return c < 0;
    return Load64(reinterpret_cast<const uint8_t*>(base + size_t(a) * width + digest)) <
           Load64(reinterpret_cast<const uint8_t*>(base + size_t(b) * width + digest));
  };
  std::sort(order.begin(), order.end(), [&](const auto& a, const auto& b) {
    if (a.first != b.first) return a.first < b.first;
    return whole(a.second, b.second);
  });
  std::string out;
  out.resize(flat.size());
  for (size_t i = 0; i < n; ++i) std::memcpy(&out[i * width], base + size_t(order[i].second) * width, width);
  return out;
}

std::string AnchorTable(std::vector<std::pair<uint32_t, uint32_t>> entries, int width) {
  // No entries: no buckets either (a table nobody looks into).
  uint32_t bits = entries.empty() ? 0 : 16;
  // Two-byte keys get 16 bits, one bucket per possible key. Four-byte keys start at 10 bits and
  // grow until buckets reach twice the entries, capped at 28. For 1500 entries the buckets must
  // reach 3000, so bits goes 10, 11, 12 and stops at 4096 buckets.
  if (width == 4 && !entries.empty()) {
    bits = 10;
    while ((uint64_t{1} << bits) < entries.size() * 2 && bits < 28) ++bits;
  }
  const uint32_t buckets = 1u << bits;
  for (auto& e : entries) e.first = e.first;  // key kept
  std::stable_sort(entries.begin(), entries.end(), [&](const auto& a, const auto& b) {
    return AnchorBucket(a.first, width, bits) < AnchorBucket(b.first, width, bits);
  });
  std::string out;
  Put32(&out, bits);
  Put32(&out, uint32_t(entries.size()));
  // Counting-sort offsets: each entry bumps the slot after its bucket, and the running sum leaves
  // bucket b's entries at [starts[b], starts[b+1]). An empty table gets bits 0 and starts {0, 0}.
  std::vector<uint32_t> starts(buckets + 1, 0);
  for (const auto& e : entries) ++starts[AnchorBucket(e.first, width, bits) + 1];
  for (uint32_t i = 0; i < buckets; ++i) starts[i + 1] += starts[i];
  out.append(reinterpret_cast<const char*>(starts.data()), starts.size() * 4);
  for (const auto& e : entries) Put32(&out, e.first), Put32(&out, e.second);
  return out;
}

}  // namespace

// The blob area starts with one zero byte, so AddBlob never returns offset 0.
IndexBuilder::IndexBuilder() { programs_.push_back('\0'); }

uint32_t IndexBuilder::AddName(std::string_view name, std::string_view suffix) {
  // Every kNamesPerBlock names start a block whose first name is stored whole and whose byte
  // offset is recorded. A reader can therefore decode from any block start without the names
  // before it.
  if (name_count_ % kNamesPerBlock == 0) {
    name_blocks_.push_back(uint32_t(names_.size()));
    last_name_.clear();
  }
  std::string text(name);
  // The unofficial suffix is not stored as text but as the low bit of the length field; any other
  // suffix is appended.
  const bool unofficial = suffix == kUnofficialSuffix;
  if (!unofficial) text += suffix;
  text.resize(std::min(text.size(), kNameLengthMask));
  size_t shared = 0;
  while (shared < text.size() && shared < last_name_.size() && text[shared] == last_name_[shared]) ++shared;
  const auto varint = [this](uint32_t v) {
    // Seven bits per byte, low group first, with the high bit set on all but the last: 300 becomes
    // 0xAC 0x02.
    for (; v >= 0x80; v >>= 7) names_.push_back(char(0x80 | (v & 0x7f)));
    names_.push_back(char(v));
  };
  varint(uint32_t(shared));
  varint(uint32_t((text.size() - shared) * 2 + (unofficial ? 1 : 0)));
  names_.append(text, shared, std::string::npos);
  last_name_ = std::move(text);
  // Pre-increment makes the first name 1, so 0 never names one.
  return ++name_count_;
}

uint32_t IndexBuilder::AddBlob(std::string_view bytes) {
  const uint32_t at = uint32_t(programs_.size());
  programs_.append(bytes);
  return at;
}

void IndexBuilder::AddHash(HashUse use, int kind, const uint8_t* digest, uint64_t size, uint32_t name) {
  std::string& t = hashes_[int(use)][kind];
  t.append(reinterpret_cast<const char*>(digest), HashRecordSize(kind) - 12);
  Put64(&t, size);
  Put32(&t, name);
}

void IndexBuilder::AddPattern(PatternRecord record, const CompiledPattern& pattern) {
  record.program = AddBlob(pattern.program);
  record.program_size = uint32_t(pattern.program.size());
  record.anchor_delta = pattern.anchor.delta;
  const uint32_t id = uint32_t(patterns_.size());
  patterns_.push_back(record);
  const PatternAnchor& a = pattern.anchor;
  // Patterns without an anchor are listed by id in the slow section instead of an anchor table.
  if (a.length == 0) {
    slow_.push_back(id);
    return;
  }
  uint32_t key = 0;
  // The key bytes go into a zeroed word, so a two-byte key keeps its top bytes zero; any length
  // other than 4 goes to the two-byte tables.
  std::memcpy(&key, a.key, a.length);
  // Table index is 0 for four-byte and 1 for two-byte keys, plus 2 when case is ignored, matching
  // the order in which Finish writes them.
  anchors_[(a.length == 4 ? 0 : 1) + (a.nocase ? 2 : 0)].push_back({key, id});
}

uint32_t IndexBuilder::AddLogical(const LogicalRecord& record) {
  logicals_.push_back(record);
  return uint32_t(logicals_.size() - 1);
}

void IndexBuilder::AddPcre(const PcreRecord& record) { pcres_.push_back(record); }

uint64_t IndexBuilder::hash_count() const {
  uint64_t n = 0;
  for (int u = 0; u < kHashUses; ++u) {
    for (int k = 0; k < kDigestKinds; ++k) n += hashes_[u][k].size() / HashRecordSize(k);
  }
  return n;
}

std::string IndexBuilder::Finish(uint64_t identity) {
  std::vector<std::pair<uint32_t, std::string>> sections;
  std::string names;
  // The names section holds the name count, the block count, each block's byte offset, then the
  // front-coded bytes.
  Put32(&names, name_count_);
  Put32(&names, uint32_t(name_blocks_.size()));
  for (uint32_t b : name_blocks_) Put32(&names, b);
  names += names_;
  names_.clear();
  names_.shrink_to_fit();
  sections.emplace_back(kSecNames, std::move(names));
  sections.emplace_back(kSecPrograms, std::move(programs_));
  sections.emplace_back(kSecPatterns, std::string(reinterpret_cast<const char*>(patterns_.data()),
                                                  patterns_.size() * sizeof(PatternRecord)));
  for (int t = 0; t < 4; ++t) {
    std::vector<std::pair<uint32_t, uint32_t>> e;
    e.reserve(anchors_[t].size());
    for (const Anchored& a : anchors_[t]) e.emplace_back(a.key, a.pattern);
    const SectionId ids[4] = {kSecAnchor4, kSecAnchor2, kSecAnchor4I, kSecAnchor2I};
    sections.emplace_back(ids[t], AnchorTable(std::move(e), t % 2 == 0 ? 4 : 2));
  }
  sections.emplace_back(kSecSlow, std::string(reinterpret_cast<const char*>(slow_.data()), slow_.size() * 4));
  sections.emplace_back(kSecLogical, std::string(reinterpret_cast<const char*>(logicals_.data()),
                                                 logicals_.size() * sizeof(LogicalRecord)));
  sections.emplace_back(kSecPcre,
                        std::string(reinterpret_cast<const char*>(pcres_.data()), pcres_.size() * sizeof(PcreRecord)));
  sections.emplace_back(kSecByteCompare, std::string(reinterpret_cast<const char*>(compares_.data()),
                                                     compares_.size() * sizeof(ByteCompareRecord)));
  sections.emplace_back(kSecReport, std::move(report_));
  for (int u = 0; u < kHashUses; ++u) {
    for (int k = 0; k < kDigestKinds; ++k) {
      sections.emplace_back(kSecHashBase + u * 3 + k, SortedHashes(hashes_[u][k], k));
      hashes_[u][k].clear();
      hashes_[u][k].shrink_to_fit();
    }
  }
  // The reservation allows up to eight bytes of alignment padding per section and at the end.
  size_t total = kHeaderSize + sections.size() * kDirectoryEntrySize + 8;
  for (const auto& sec : sections) total += sec.second.size() + 8;
  std::string image;
  image.reserve(total);
  image.resize(kHeaderSize + sections.size() * kDirectoryEntrySize, '\0');
  Align8(&image);
  std::string directory;
  for (auto& [id, bytes] : sections) {
    Align8(&image);
    Put32(&directory, id);
    Put32(&directory, 0);
    Put64(&directory, image.size());
    Put64(&directory, bytes.size());
    image += bytes;
    bytes.clear();
    bytes.shrink_to_fit();
  }
  Align8(&image);
  std::string header(kIndexMagic, 8);
  Put32(&header, kIndexVersion);
  Put32(&header, kRulesRevision);
  Put64(&header, identity);
  Put64(&header, image.size());
  // The fields before this one take 8 + 4 + 4 + 8 + 8 bytes, so it sits at byte 32, where the sum
  // is stored below.
  Put64(&header, 0);  // checksum
  Put32(&header, uint32_t(sections.size()));
  Put32(&header, 0);
  std::memcpy(&image[0], header.data(), kHeaderSize);
  std::memcpy(&image[kHeaderSize], directory.data(), directory.size());
  // The checksum is taken while its own field is still zero, then written over it.
  const uint64_t sum = IndexChecksum(image);
  std::memcpy(&image[32], &sum, 8);
  return image;
}

}  // namespace zefo::knowledge
