/*
 * Lists a ZIP's entries through its central directory. ReadZipDirectory finds the last end record,
 * walks the headers it points to, and takes ZIP64 sizes and offset from the extra field where a
 * header field is all ones. ZipMemberData then uses an entry's local header offset and compressed
 * size to slice out that member's stored bytes.
 */
#include "unpack/zip_directory.h"

namespace zefo {
namespace {

constexpr uint32_t kEndRecord = 0x06054B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr size_t kEndRecordSize = 22;
constexpr size_t kCentralHeaderSize = 46;
constexpr size_t kLocalHeaderSize = 30;
constexpr size_t kMaxCommentBytes = 65535;

uint16_t U16(std::string_view b, size_t i) {
  return static_cast<uint16_t>(static_cast<uint8_t>(b[i]) | static_cast<uint8_t>(b[i + 1]) << 8);
}
uint32_t U32(std::string_view b, size_t i) { return U16(b, i) | static_cast<uint32_t>(U16(b, i + 2)) << 16; }
uint64_t U64(std::string_view b, size_t i) { return U32(b, i) | static_cast<uint64_t>(U32(b, i + 4)) << 32; }

// A ZIP64 extra field's sizes and offset, for the fields the header marks as all ones.
void ApplyZip64(std::string_view extra, ZipDirectoryEntry* e, bool usize, bool csize, bool offset) {
  size_t pos = 0;
  while (pos + 4 <= extra.size()) {
    const uint16_t id = U16(extra, pos), len = U16(extra, pos + 2);
    if (pos + 4 + len > extra.size()) return;
    if (id == 0x0001) {
      size_t at = pos + 4;
      const size_t end = at + len;
      // The block holds only the marked values, in this order; with only the offset marked, it
      // comes from the block's first 8 bytes.
      if (usize && at + 8 <= end) e->uncompressed_size = U64(extra, at), at += 8;
      if (csize && at + 8 <= end) e->compressed_size = U64(extra, at), at += 8;
      if (offset && at + 8 <= end) e->local_header_offset = U64(extra, at);
      return;
    }
    pos += 4 + len;
  }
}

}  // namespace

bool ReadZipDirectory(std::string_view zip, std::vector<ZipDirectoryEntry>* entries) {
  entries->clear();
  if (zip.size() < kEndRecordSize) return false;
  // The end record: within the last 22 + 65535 bytes, the last one found.
  size_t end = std::string_view::npos;
  const size_t lowest = zip.size() > kEndRecordSize + kMaxCommentBytes ? zip.size() - kEndRecordSize - kMaxCommentBytes : 0;
  // Scans downward from the last place a 22-byte record fits, so the record nearest the end wins.
  for (size_t i = zip.size() - kEndRecordSize + 1; i-- > lowest;) {
    if (U32(zip, i) == kEndRecord) {
      end = i;
      break;
    }
  }
  if (end == std::string_view::npos) return false;
  // The record's total entry count is at +10, and the directory's start offset at +16.
  const uint64_t count = U16(zip, end + 10);
  uint64_t pos = U32(zip, end + 16);
  for (uint64_t n = 0; n < count; ++n) {
    // A header running past the bytes or lacking the signature fails the whole read, and entries
    // keeps those already read.
    if (pos > zip.size() || zip.size() - pos < kCentralHeaderSize || U32(zip, pos) != kCentralHeader) return false;
    ZipDirectoryEntry e;
    e.flags = U16(zip, pos + 8);
    e.method = U16(zip, pos + 10);
    e.crc32 = U32(zip, pos + 16);
    e.compressed_size = U32(zip, pos + 20);
    e.uncompressed_size = U32(zip, pos + 24);
    const size_t name_len = U16(zip, pos + 28), extra_len = U16(zip, pos + 30), comment_len = U16(zip, pos + 32);
    e.local_header_offset = U32(zip, pos + 42);
    const uint64_t fields = pos + kCentralHeaderSize;
    // The name, extra field and comment must fit in the bytes after the fixed 46.
    if (zip.size() - fields < name_len + extra_len + comment_len) return false;
    e.name.assign(zip.substr(fields, name_len));
    ApplyZip64(zip.substr(fields + name_len, extra_len), &e, e.uncompressed_size == 0xFFFFFFFFu,
               e.compressed_size == 0xFFFFFFFFu, e.local_header_offset == 0xFFFFFFFFu);
    entries->push_back(std::move(e));
    pos = fields + name_len + extra_len + comment_len;
  }
  return true;
}

bool ZipMemberData(std::string_view zip, const ZipDirectoryEntry& e, std::string_view* data) {
  const uint64_t at = e.local_header_offset;
  if (at > zip.size() || zip.size() - at < kLocalHeaderSize || U32(zip, at) != kLocalHeader) return false;
  // The data follows the local header's own name and extra lengths, which can differ from the
  // central ones.
  const uint64_t start = at + kLocalHeaderSize + U16(zip, at + 26) + U16(zip, at + 28);
  if (start > zip.size() || zip.size() - start < e.compressed_size) return false;
  *data = zip.substr(start, e.compressed_size);
  return true;
}

}  // namespace zefo
