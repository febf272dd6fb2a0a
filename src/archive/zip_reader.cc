/*
 * Lists and unpacks a ZIP archive. Get_Contents finds the central directory through the end record
 * in the last 22 bytes or, when none is there, by walking local headers from offset 0. It then
 * reads one central header per member and the end record after them for the comment. UnPack
 * reopens the file by path, finds each selected member's data through its local header, inflates
 * methods 8 and 9 in place in the shared member buffer and hands it over; the queries read the
 * entries by 1-based index.
 */
#include "archive/zip_reader.h"

#include "archive/archive_input.h"
#include "archive/inflate.h"

namespace zefo {
namespace {

constexpr uint32_t kEndRecord = 0x06054B50;
constexpr uint32_t kLocalHeader = 0x04034B50;
constexpr uint32_t kCentralHeader = 0x02014B50;
constexpr uint32_t kDataDescriptor = 0x08074B50;
constexpr int kEndRecordSize = 22;
constexpr int kLocalHeaderSize = 30;    // with its signature
constexpr int kCentralHeaderSize = 46;  // with its signature

// Little-endian reads of 2 and 4 bytes.
uint16_t U16(const uint8_t* p) { return static_cast<uint16_t>(p[0] | p[1] << 8); }
uint32_t U32(const uint8_t* p) {
  return static_cast<uint32_t>(p[0]) | static_cast<uint32_t>(p[1]) << 8 | static_cast<uint32_t>(p[2]) << 16 |
         static_cast<uint32_t>(p[3]) << 24;
}

// The low byte as tens and units: 20 gives "2.0", 63 gives "6.3"; the high byte is left to
// ZipSystemText.
std::string VersionText(uint16_t field) {
  const int v = field & 0xFF;
  return std::to_string(v / 10) + "." + std::to_string(v % 10);
}

}  // namespace

std::string ZipMethodText(int method) {
  static const char* const kTexts[] = {"No Compression",  "Shrunk",          "Reduce Factor 1", "Reduce Factor 2",
                                       "Reduce Factor 3", "Reduce Factor 4", "Imploded",        "Tokenized",
                                       "Deflated",        "Enhanced Deflating", "PKWARE Imploding", "Reserved",
                                       "BZip2"};
  // Methods 0 to 12 have names; any other number, negative too, is "Unknown".
  return method >= 0 && method <= 12 ? kTexts[method] : "Unknown";
}

std::string ZipSystemText(int system) {
  static const char* const kTexts[] = {"MS-DOS and OS/2 (FAT / VFAT / FAT32 file systems)",
                                       "Amiga", "2 - OpenVMS", "UNIX", "VM/CMS", "Atari ST", "OS/2 H.P.F.S.",
                                       "Macintosh", "Z-System", "CP/M", "Windows NTFS", "MVS (OS/390 - Z/OS)",
                                       "VSE", "Acorn Risc", "VFAT", "Alternate MVS", "BeOS", "Tandem", "OS/400"};
  return system >= 0 && system <= 18 ? kTexts[system] : "UnKnown";
}

// Neither entries_ nor the count and kind are set until every header and the comment are read, so
// any failure leaves an empty listing.
int16_t Cls_Zip::Get_Contents(const std::string& zip_name) {
  state_->path = zip_name;
  state_->comment.clear();
  state_->kind = kArchiveNone;
  state_->entry_count = 0;
  entries_.clear();
  ArchiveInput in(*env_->files, zip_name, env_->held);
  if (!in.ok() || in.size() < kEndRecordSize) return kArchiveFailed;
  const int64_t size = in.size();

  uint8_t end[kEndRecordSize];
  if (!in.Read(size - kEndRecordSize, kEndRecordSize, end)) return kArchiveFailed;
  int64_t count = 0, pos = 0;
  if (U32(end) == kEndRecord) {
    // Entries on this disk (offset 8) and the directory start (offset 16).
    count = U16(end + 8);
    pos = U32(end + 16);
  } else {
    // No end record in its place (an archive comment, or bytes after it): walk the local headers.
    for (;;) {
      uint32_t sig;
      if (!in.Le32(pos, &sig)) return kArchiveFailed;  // the end, and no central directory
      if (sig == kLocalHeader) {
        uint8_t h[kLocalHeaderSize];
        if (!in.Read(pos, kLocalHeaderSize, h)) return kArchiveFailed;
        // Skips header, name, extra and data by the local compressed size; when that is zero the
        // data is then read as headers.
        pos += kLocalHeaderSize + static_cast<int64_t>(U16(h + 26)) + U16(h + 28) + U32(h + 18);
        ++count;
      } else if (sig == kCentralHeader) {
        break;
      } else if (sig == kDataDescriptor) {
        // Signature, CRC and two 4-byte sizes.
        pos += 4 + 12;
      } else {
        Message("Unknown header");
        // Steps one word at a time until a known signature appears.
        pos += 4;
      }
    }
  }

  // Each central header must be read whole at pos, one after another, or listing fails.
  std::vector<ZipEntry> entries(static_cast<size_t>(count));
  for (ZipEntry& e : entries) {
    uint8_t h[kCentralHeaderSize];
    if (!in.Read(pos, kCentralHeaderSize, h)) return kArchiveFailed;
    e.version_made_by = U16(h + 4);
    e.version_needed = U16(h + 6);
    e.flags = U16(h + 8);
    e.method = U16(h + 10);
    e.dos_time = U16(h + 12);
    e.dos_date = U16(h + 14);
    e.crc32 = U32(h + 16);
    e.compressed_size = U32(h + 20);
    e.uncompressed_size = U32(h + 24);
    const uint16_t name_len = U16(h + 28), extra_len = U16(h + 30), comment_len = U16(h + 32);
    e.disk_number_start = U16(h + 34);
    e.internal_attributes = U16(h + 36);
    e.external_attributes = U32(h + 38);
    e.local_header_offset = U32(h + 42);
    pos += kCentralHeaderSize;
    Bytes text;
    if (!in.Read(pos, name_len, &text)) return kArchiveFailed;
    e.name.assign(text.begin(), text.end());
    pos += name_len;
    if (!in.Read(pos, extra_len, &text)) return kArchiveFailed;
    e.extra.assign(text.begin(), text.end());
    pos += extra_len;
    if (!in.Read(pos, comment_len, &text)) return kArchiveFailed;
    e.comment.assign(text.begin(), text.end());
    pos += comment_len;
  }
  uint8_t tail[kEndRecordSize];
  Bytes comment;
  // The end record is taken to follow the last central header; its comment length at offset 20
  // sets the comment read.
  if (!in.Read(pos, kEndRecordSize, tail) || !in.Read(pos + kEndRecordSize, U16(tail + 20), &comment)) {
    return kArchiveFailed;
  }
  entries_ = std::move(entries);
  state_->comment.assign(comment.begin(), comment.end());
  state_->entry_count = static_cast<int32_t>(count);
  state_->kind = kArchiveZip;
  return kArchiveOk;
}

int16_t Cls_Zip::UnPack(const std::vector<bool>& zipped_file, const std::string&) {
  if (!SelectionFits(zipped_file)) return kArchiveBadSelection;
  state_->member_buffer.clear();
  ArchiveInput in(*env_->files, state_->path, env_->held);
  if (!in.ok()) return kArchiveFailed;
  int16_t result = kArchiveOk;
  for (int32_t i = 1; i <= state_->entry_count && result == kArchiveOk; ++i) {
    if (!zipped_file[i] || IsDir(i)) continue;
    const ZipEntry& e = entries_[i - 1];
    uint8_t h[kLocalHeaderSize];
    // A member whose local header cannot be read or lacks its signature is passed over without a
    // message.
    if (!in.Read(e.local_header_offset, kLocalHeaderSize, h) || U32(h) != kLocalHeader) continue;
    // Only stored (0), Deflate (8) and Deflate64 (9) are decoded; other methods are passed over.
    if (e.method != 0 && e.method != 8 && e.method != 9) continue;
    const uint64_t limit = static_cast<uint64_t>(env_->max_member_bytes);
    // A stored member is checked by its compressed size alone, since its data is used as read.
    if (e.compressed_size > limit || (e.method != 0 && e.uncompressed_size > limit)) continue;
    // Local name and extra lengths place the data; they may differ from the central ones.
    const int64_t data = static_cast<int64_t>(e.local_header_offset) + kLocalHeaderSize + U16(h + 26) + U16(h + 28);
    if (!in.Read(data, e.compressed_size, &state_->member_buffer)) {
      result = kArchiveFailed;
      break;
    }
    if (e.method != 0) {
      // A size of 0 gives last index -1; method 9 selects Deflate64 rules.
      const int32_t last = static_cast<int32_t>(e.uncompressed_size) - 1;
      // Only failed() ends the unpack; other nonzero codes still hand over what was decoded.
      if (Inflate(state_->member_buffer, last, e.method == 9, env_->messages).failed()) {
        result = kArchiveFailed;
        break;
      }
    }
    HandOver(true, e.crc32, e.uncompressed_size, e.name);
  }
  state_->member_buffer.clear();
  return result;
}

bool Cls_Zip::IsDir(int32_t n) const {
  if (!Valid(n)) return false;
  const ZipEntry& e = entries_[n - 1];
  // A folder has no compressed bytes and a name ending in '/'.
  return e.compressed_size == 0 && !e.name.empty() && e.name.back() == '/';
}

int32_t Cls_Zip::Compressed_Size(int32_t n) const {
  return Valid(n) ? static_cast<int32_t>(entries_[n - 1].compressed_size) : 0;
}

int32_t Cls_Zip::UnCompressed_Size(int32_t n) const {
  return Valid(n) ? static_cast<int32_t>(entries_[n - 1].uncompressed_size) : 0;
}

DateTime Cls_Zip::FileDateTime(int32_t n) const {
  return Valid(n) ? FromDosDateTime(entries_[n - 1].dos_date, entries_[n - 1].dos_time) : DateTime{};
}

std::string Cls_Zip::SystemMadeBy(int32_t n) const {
  // The high byte of version made by is the system: 0x0314 gives 3, "UNIX".
  return Valid(n) ? ZipSystemText(entries_[n - 1].version_made_by >> 8) : std::string();
}
std::string Cls_Zip::VersionMadeBy(int32_t n) const {
  return Valid(n) ? VersionText(entries_[n - 1].version_made_by) : std::string();
}
std::string Cls_Zip::SystemNeeded(int32_t n) const {
  return Valid(n) ? ZipSystemText(entries_[n - 1].version_needed >> 8) : std::string();
}
std::string Cls_Zip::VersionNeeded(int32_t n) const {
  return Valid(n) ? VersionText(entries_[n - 1].version_needed) : std::string();
}

}  // namespace zefo
