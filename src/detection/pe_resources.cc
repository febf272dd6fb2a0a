/*
 * Finds resource data in a PE file by walking the type, name and language levels of its resource
 * directory. The constructor takes the directory's address from the data directories and keeps the
 * section table, which FileOffset uses to turn image addresses into file offsets. First and ById
 * pick the type at the root, then Data walks the lower levels through Entry. Every read goes
 * through Read, which refuses empty, oversized and out-of-file ranges.
 */
#include "detection/pe_resources.h"

namespace zefo {
namespace {
constexpr uint32_t kResourceDirectoryIndex = 2;
// Caps one directory's entries, so its entry read stays within 4096 × 8 bytes.
constexpr int kMaxDirectoryEntries = 4096;
}  // namespace

PeResources::PeResources(FileAccess& fa, int32_t handle, int32_t nt) : fa_(fa), handle_(handle) {
  file_size_ = fa.VbFileLen(handle);
  if (nt <= 0) return;
  Bytes headers;
  if (!Read(static_cast<uint32_t>(nt), 248, &headers)) return;
  auto u16 = [&](size_t at) { return static_cast<uint32_t>(headers[at] | headers[at + 1] << 8); };
  auto u32 = [&](size_t at) { return u16(at) | u16(at + 2) << 16; };
  const uint32_t count = u16(6);
  const uint32_t optional_size = u16(20);
  // The data directories follow the optional header's fixed part: 96 bytes in a 32-bit
  // image, 112 in a 64-bit one (magic 0x20B).
  const uint32_t directories = u16(24) == 0x20B ? 112 : 96;
  // For a 32-bit image the optional header must be at least 96 + 24 = 120 bytes. The directory's
  // address is then read at 24 + 96 + 16 = 136.
  if (optional_size < directories + 8 * (kResourceDirectoryIndex + 1)) return;
  root_rva_ = u32(24 + directories + 8 * kResourceDirectoryIndex);
  if (root_rva_ == 0) return;
  Bytes table;
  // The section table starts right after the optional header, 24 bytes past the NT offset, which
  // skips the signature and the file header.
  if (count == 0 || count > 96 || !Read(static_cast<uint32_t>(nt) + 24 + optional_size, count * 40, &table)) return;
  for (uint32_t i = 0; i < count; ++i) {
    auto t32 = [&](size_t at) {
      return static_cast<uint32_t>(table[at] | table[at + 1] << 8 | table[at + 2] << 16) |
             static_cast<uint32_t>(table[at + 3]) << 24;
    };
    sections_.push_back({t32(i * 40 + 12), t32(i * 40 + 8), t32(i * 40 + 20), t32(i * 40 + 16)});
  }
  // An address that no section maps leaves root_ 0, so ok() is false.
  root_ = FileOffset(root_rva_);
}

bool PeResources::Read(uint32_t offset, uint32_t size, Bytes* out) {
  // The end is summed in 64 bits, so offset plus size cannot wrap. The read counts only when every
  // byte arrives.
  if (size == 0 || size > kMaxResourceBytes || static_cast<int64_t>(offset) + size > file_size_) return false;
  return fa_.VbReadFileB(handle_, static_cast<int32_t>(offset + 1), static_cast<int32_t>(size), out) ==
         static_cast<int32_t>(size);
}

uint32_t PeResources::U32(uint32_t offset) {
  Bytes b;
  if (!Read(offset, 4, &b)) return 0;
  return static_cast<uint32_t>(b[0] | b[1] << 8 | b[2] << 16) | static_cast<uint32_t>(b[3]) << 24;
}

uint32_t PeResources::FileOffset(uint32_t rva) {
  for (const Section& s : sections_) {
    const uint32_t span = std::max(s.vsize, s.raw_size);
    // Example: a section at 0x2000 with raw offset 0x600 and raw size 0x400 maps 0x2100 to 0x700.
    // An address past the raw data maps nowhere.
    if (rva >= s.va && rva - s.va < span && rva - s.va < s.raw_size) return s.raw_offset + (rva - s.va);
  }
  return 0;
}

bool PeResources::Entry(uint32_t directory, bool first, uint32_t id, uint32_t* target, bool* is_directory) {
  Bytes header;
  if (!Read(directory, 16, &header)) return false;
  const uint32_t named = header[12] | header[13] << 8, ids = header[14] | header[15] << 8;
  const uint32_t total = named + ids;
  if (total == 0 || total > kMaxDirectoryEntries) return false;
  Bytes entries;
  if (!Read(directory + 16, total * 8, &entries)) return false;
  for (uint32_t i = 0; i < total; ++i) {
    auto e32 = [&](size_t at) {
      return static_cast<uint32_t>(entries[at] | entries[at + 1] << 8 | entries[at + 2] << 16) |
             static_cast<uint32_t>(entries[at + 3]) << 24;
    };
    const uint32_t name = e32(i * 8), offset = e32(i * 8 + 4);
    // With first set, the first entry is taken whatever its name. Otherwise only numeric entries
    // (high bit clear) equal to id match.
    const bool match = first || (!(name & 0x80000000u) && name == id);
    if (!match) continue;
    *is_directory = offset & 0x80000000u;
    *target = root_ + (offset & 0x7FFFFFFFu);
    // A target below root_ means the sum wrapped, and the entry is refused.
    return *target >= root_;
  }
  return false;
}

bool PeResources::Data(uint32_t type_directory, bool first, uint32_t id, Bytes* data) {
  uint32_t names, languages;
  bool dir;
  if (!Entry(type_directory, first, id, &names, &dir) || !dir) return false;
  if (!Entry(names, true, 0, &languages, &dir)) return false;
  // A data entry at the name level is used as it is. Otherwise the first language entry must be a
  // data entry, whose first two words give the data's address and size.
  if (dir && (!Entry(languages, true, 0, &languages, &dir) || dir)) return false;
  const uint32_t rva = U32(languages), size = U32(languages + 4);
  const uint32_t at = FileOffset(rva);
  return at != 0 && Read(at, size, data);
}

bool PeResources::First(uint32_t type, Bytes* data) {
  uint32_t type_directory;
  bool dir;
  if (!ok() || !Entry(root_, false, type, &type_directory, &dir) || !dir) return false;
  return Data(type_directory, true, 0, data);
}

bool PeResources::ById(uint32_t type, uint32_t id, Bytes* data) {
  uint32_t type_directory;
  bool dir;
  if (!ok() || !Entry(root_, false, type, &type_directory, &dir) || !dir) return false;
  return Data(type_directory, false, id, data);
}

}  // namespace zefo
