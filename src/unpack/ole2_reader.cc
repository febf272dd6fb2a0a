/*
 * Parses an OLE2 compound file held in memory into directory entries with parents and paths, and
 * reads a stream by following its sector chain. Open must run first. It builds the allocation
 * table from the header and DIFAT sectors, reads the directory chain into entries, walks each
 * storage's sibling tree to fill parents, paths and children_, and loads the small-stream table
 * and area. Read and Child use only what Open stored, and every view points into the bytes given
 * to Open. Faults that still leave something readable set damaged_ instead of making Open fail.
 */
#include "unpack/ole2_reader.h"
#include "unpack/little_endian.h"

#include <cstring>

namespace zefo {
namespace {

constexpr unsigned char kMagic[8] = {0xD0, 0xCF, 0x11, 0xE0, 0xA1, 0xB1, 0x1A, 0xE1};
constexpr size_t kHeaderBytes = 512;
constexpr size_t kHeaderDifat = 109;
constexpr uint32_t kEndOfChain = 0xFFFFFFFE;
constexpr uint32_t kNoStream = 0xFFFFFFFF;
constexpr size_t kEntryBytes = 128;
// Storages deeper than this are not walked, and the file is marked damaged.
constexpr int kMaxNesting = 32;  // storages inside storages



// Lowers ASCII letters only, so any byte outside A to Z, including a UTF-8 byte, must match
// exactly.
char Lower(char c) { return c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c; }

}  // namespace

bool LooksLikeOle2(std::string_view head) {
  return head.size() >= sizeof(kMagic) && std::memcmp(head.data(), kMagic, sizeof(kMagic)) == 0;
}

std::string_view Ole2File::Sector(uint32_t index) const {
  // The header fills the first sector-sized slot, so sector n starts at (n + 1) * sector size.
  // With 512-byte sectors, sector 2 starts at 1536.
  const size_t at = (static_cast<size_t>(index) + 1) * sector_size_;
  // An index past the file's end yields an empty view, which callers treat as no data.
  if (index >= sectors_ || at >= bytes_.size()) return std::string_view();
  return bytes_.substr(at, sector_size_);  // the last sector may be short
}

bool Ole2File::Chain(const std::vector<uint32_t>& table, uint32_t start, size_t limit,
                     std::vector<uint32_t>* out) const {
  out->clear();
  // A chain that comes back to a sector it passed is a loop: it ends there.
  std::vector<bool> seen(table.size(), false);
  uint32_t s = start;
  while (s != kEndOfChain) {
    // Reaching the limit counts as success: the caller asked for only that many sectors, so the
    // rest of the chain is not checked.
    if (out->size() >= limit) return true;
    // An entry outside the table or a sector seen before marks the chain broken. Out keeps the
    // sectors gathered up to that point.
    if (s >= table.size() || seen[s]) return false;
    seen[s] = true;
    out->push_back(s);
    s = table[s];
  }
  return true;
}

bool Ole2File::Open(std::string_view bytes) {
  bytes_ = bytes;
  if (bytes.size() < kHeaderBytes || !LooksLikeOle2(bytes)) return false;
  const uint16_t shift = Le16(bytes, 0x1E);
  const uint16_t mini_shift = Le16(bytes, 0x20);
  // Sectors from 128 bytes to 64 KiB are accepted, and a mini sector may not exceed a sector, so
  // per_sector in Read is at least 1.
  if (shift < 7 || shift > 16 || mini_shift > shift) return false;
  sector_size_ = size_t{1} << shift;
  mini_size_ = size_t{1} << mini_shift;
  // Counts the sectors after the first, rounding up so a short last one is included. A 2600-byte
  // file with 512-byte sectors gives (2088 + 511) / 512 = 5.
  sectors_ = (bytes.size() - std::min(bytes.size(), sector_size_) + sector_size_ - 1) / sector_size_;
  const uint32_t fat_sectors = Le32(bytes, 0x2C);
  const uint32_t dir_start = Le32(bytes, 0x30);
  mini_cutoff_ = Le32(bytes, 0x38);
  const uint32_t mini_fat_start = Le32(bytes, 0x3C);
  const uint32_t difat_start = Le32(bytes, 0x44);
  const uint32_t difat_sectors = Le32(bytes, 0x48);
  const uint16_t major = Le16(bytes, 0x1A);
  // The sectors of the allocation table: 109 in the header, the rest in the DIFAT chain.
  std::vector<uint32_t> fat_list;
  // The table never takes more sectors than the file has, however large the claimed count.
  const size_t want = std::min<size_t>(fat_sectors, sectors_);
  for (size_t i = 0; i < kHeaderDifat && fat_list.size() < want; ++i) {
    const uint32_t s = Le32(bytes, 0x4C + 4 * i);
    // The header's list ends at its first out-of-range entry.
    if (s >= sectors_) break;
    fat_list.push_back(s);
  }
  uint32_t d = difat_start;
  // A DIFAT sector holds sector size / 4 - 1 table sector numbers, and its last four bytes hold
  // the next DIFAT sector. That is 127 numbers for 512-byte sectors.
  const size_t per_difat = sector_size_ / 4 - 1;
  std::vector<bool> difat_seen(sectors_, false);
  // difat_seen stops a DIFAT chain that loops back on itself.
  for (uint32_t n = 0; n < difat_sectors && d < sectors_ && !difat_seen[d] && fat_list.size() < want; ++n) {
    difat_seen[d] = true;
    const std::string_view sec = Sector(d);
    if (sec.size() < sector_size_) break;
    for (size_t i = 0; i < per_difat && fat_list.size() < want; ++i) {
      const uint32_t s = Le32(sec, 4 * i);
      // Inside a DIFAT sector, out-of-range numbers are skipped rather than taken as the end.
      if (s < sectors_) fat_list.push_back(s);
    }
    d = Le32(sec, 4 * per_difat);
  }
  // Finding fewer table sectors than wanted marks the file damaged, but those found are still
  // used.
  if (fat_list.size() < want) damaged_ = true;
  fat_.reserve(std::min(fat_list.size() * (sector_size_ / 4), sectors_ + sector_size_));
  for (uint32_t s : fat_list) {
    const std::string_view sec = Sector(s);
    for (size_t i = 0; i + 4 <= sec.size(); i += 4) fat_.push_back(Le32(sec, i));
    // The table stops growing once it covers every sector.
    if (fat_.size() >= sectors_) break;
  }
  // The directory.
  std::vector<uint32_t> chain;
  if (!Chain(fat_, dir_start, sectors_, &chain)) damaged_ = true;
  std::string dir;
  for (uint32_t s : chain) dir.append(Sector(s));
  struct Raw {
    uint32_t left, right, child;
  };
  std::vector<Raw> links;
  for (size_t at = 0; at + kEntryBytes <= dir.size(); at += kEntryBytes) {
    const std::string_view e = std::string_view(dir).substr(at, kEntryBytes);
    Ole2Entry entry;
    // The stored length counts bytes including the two-byte terminator and is capped at the
    // 64-byte field. "Data" is stored as 10, which keeps 8 bytes.
    const size_t name_bytes = std::min<size_t>(Le16(e, 0x40), 64);
    entry.name = Utf16LeToUtf8(e.substr(0, name_bytes >= 2 ? name_bytes - 2 : 0));
    entry.type = static_cast<uint8_t>(e[0x42]);
    entry.start = Le32(e, 0x74);
    // Version 3 files keep only the low 32 bits of the size; other versions add the high word at
    // 0x7C.
    entry.size = major == 3 ? Le32(e, 0x78) : (static_cast<uint64_t>(Le32(e, 0x7C)) << 32 | Le32(e, 0x78));
    links.push_back({Le32(e, 0x44), Le32(e, 0x48), Le32(e, 0x4C)});
    entries_.push_back(std::move(entry));
  }
  if (entries_.empty() || entries_[0].type != kRoot) {
    damaged_ = true;
    // Without a root, Open still succeeds when there are entries, but no parents, paths or
    // children are set and the small-stream data is not loaded.
    return !entries_.empty();
  }
  // Parents and paths: each storage's children are a tree of siblings under its child link.
  std::vector<bool> seen(entries_.size(), false);
  seen[0] = true;
  children_.assign(entries_.size(), {});
  std::vector<int> level(entries_.size(), 0);
  std::vector<std::pair<uint32_t, int>> todo;  // entry, parent
  // The walk starts at the root's child with parent 0. It uses an explicit stack, so a deep tree
  // cannot exhaust the call stack.
  if (links[0].child < entries_.size()) todo.push_back({links[0].child, 0});
  while (!todo.empty()) {
    const auto [i, parent] = todo.back();
    todo.pop_back();
    // Only a link back to an entry already seen marks damage. An out-of-range index is dropped
    // quietly, and kNoStream is the normal end of a link.
    if (i >= entries_.size() || seen[i]) {
      if (i != kNoStream && i < entries_.size()) damaged_ = true;
      continue;
    }
    seen[i] = true;
    Ole2Entry& e = entries_[i];
    e.parent = parent;
    std::string clean;
    for (char c : e.name) {
      // Control characters and '/' are dropped so that a name cannot add path levels:
      // "\x01Ole10Native" gets the path "Ole10Native".
      if (static_cast<unsigned char>(c) >= 0x20 && c != '/') clean.push_back(c);
    }
    // A parent's path is already set because its child link is pushed only after the parent itself
    // has been visited.
    e.path = parent == 0 ? clean : entries_[static_cast<size_t>(parent)].path + "/" + clean;
    children_[static_cast<size_t>(parent)].push_back(static_cast<int>(i));
    // Siblings share the parent of the entry they hang from.
    if (links[i].left != kNoStream) todo.push_back({links[i].left, parent});
    if (links[i].right != kNoStream) todo.push_back({links[i].right, parent});
    level[i] = level[static_cast<size_t>(parent)] + 1;
    if (e.type == kStorage && links[i].child != kNoStream) {
      // Storages nested beyond any document's are not walked (their paths would grow without end).
      if (level[i] < kMaxNesting) {
        todo.push_back({links[i].child, static_cast<int>(i)});
      } else {
        damaged_ = true;
      }
    }
  }
  // The small streams' table and area.
  if (!Chain(fat_, mini_fat_start, sectors_, &chain)) damaged_ = true;
  for (uint32_t s : chain) {
    const std::string_view sec = Sector(s);
    for (size_t i = 0; i + 4 <= sec.size(); i += 4) mini_fat_.push_back(Le32(sec, i));
  }
  // The root's start is the first sector of the small-stream area. mini_chain_ maps each area
  // index to a sector of the file.
  if (!Chain(fat_, entries_[0].start, sectors_, &mini_chain_)) damaged_ = true;
  return true;
}

bool Ole2File::Read(const Ole2Entry& entry, size_t max, std::string* out) const {
  out->clear();
  // The read is capped at max even when the entry claims more, and the chain is followed only as
  // far as that capped size needs.
  const size_t size = static_cast<size_t>(std::min<uint64_t>(entry.size, max));
  if (size == 0) return true;
  std::vector<uint32_t> chain;
  // Streams below the cutoff live in the small-stream area, addressed by mini sectors. The root
  // always reads from regular sectors.
  if (entry.size < mini_cutoff_ && entry.type != kRoot) {
    const size_t per_sector = sector_size_ / mini_size_;
    const bool whole = Chain(mini_fat_, entry.start, (size + mini_size_ - 1) / mini_size_, &chain);
    for (uint32_t m : chain) {
      // Mini sector m lies in area sector m / per_sector at offset (m % per_sector) * mini size.
      // With 512- and 64-byte sectors, m = 10 is area sector 1 at offset 128.
      const size_t in_area = m / per_sector;
      if (in_area >= mini_chain_.size()) return false;
      const std::string_view sec = Sector(mini_chain_[in_area]);
      const size_t off = (m % per_sector) * mini_size_;
      if (off >= sec.size()) return false;
      out->append(sec.substr(off, std::min(mini_size_, size - out->size())));
    }
    // Success needs both an unbroken chain and the full capped size; a chain that ends too soon
    // fails the size check.
    return whole && out->size() == size;
  }
  const bool whole = Chain(fat_, entry.start, (size + sector_size_ - 1) / sector_size_, &chain);
  out->reserve(size);
  // Each sector adds at most what is still missing, so the last one is trimmed. A short sector at
  // the file's end leaves the output short, which the size check then reports.
  for (uint32_t s : chain) out->append(Sector(s).substr(0, size - out->size()));
  return whole && out->size() == size;
}

const Ole2Entry* Ole2File::Child(int storage, std::string_view name) const {
  if (storage < 0 || static_cast<size_t>(storage) >= children_.size()) return nullptr;
  for (int index : children_[static_cast<size_t>(storage)]) {
    const Ole2Entry& e = entries_[static_cast<size_t>(index)];
    // Lengths are compared first, then the names byte by byte through ASCII lowering.
    if (e.name.size() != name.size()) continue;
    bool same = true;
    for (size_t i = 0; i < name.size() && same; ++i) same = Lower(e.name[i]) == Lower(name[i]);
    if (same) return &e;
  }
  return nullptr;
}

}  // namespace zefo
