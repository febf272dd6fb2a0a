/*
 * Reads the fixed GZIP header, the optional fields that its flag bits select, and the 8-byte
 * trailer that holds the CRC and the size. The results are stored as the single member's metadata.
 * UnPack reads the compressed bytes between the header and the trailer, inflates them in memory
 * within the environment's size limit, and hands the result over.
 */
#include "archive/gzip_reader.h"

#include "archive/archive_input.h"
#include "archive/inflate.h"
#include "platform/machine_path.h"

namespace zefo {
namespace {

// A zero-terminated field at pos; false when the file ends first.
bool ReadZeroTerminated(ArchiveInput& in, int64_t* pos, std::string* out) {
  out->clear();
  for (;;) {
    uint8_t c;
    // A field that is still unterminated at end of file fails instead of looping forever.
    if (!in.Read(*pos, 1, &c)) return false;
    ++*pos;
    if (c == 0) return true;
    out->push_back(static_cast<char>(c));
  }
}

}  // namespace

std::string GZipSystemText(int os) {
  static const char* const kTexts[] = {"MS-DOS and OS/2 (FAT / VFAT / FAT32 file systems)",
                                       "Amiga", "2 - OpenVMS", "UNIX", "VM/CMS", "Atari ST", "OS/2 H.P.F.S.",
                                       "Macintosh", "Z-System", "CP/M", "Tops-20", "NTFS filesystem", "QDos",
                                       "Acorn Risc"};
  // OS bytes outside 0 to 13 get "UnKnown".
  return os >= 0 && os <= 13 ? kTexts[os] : "UnKnown";
}

std::string GZipDerivedName(const std::string& path) {
  std::string name;
  // Only backslash separators and a drive prefix such as "C:" are removed.
  size_t slash = path.rfind('\\');
  if (slash != std::string::npos) name = path.substr(slash + 1);
  else if (path.size() >= 2 && path[1] == ':') name = path.substr(2);
  else name = path;
  const std::string upper = AsciiUpper(name);
  size_t at;
  // Each suffix is found as its first occurrence anywhere in the name, case-insensitively, and is
  // checked in this order, so "a.gz.bak" gives "a".
  if ((at = upper.find(".GZ")) != std::string::npos) return name.substr(0, at);
  if ((at = upper.find(".Z")) != std::string::npos) return name.substr(0, at);
  if ((at = upper.find(".TGZ")) != std::string::npos || (at = upper.find(".TAZ")) != std::string::npos) {
    return name.substr(0, at) + ".tar";
  }
  return std::string();
}

int16_t Cls_GZip::Get_Contents(const std::string& zip_name) {
  if (zip_name.empty()) return kArchiveNoName;
  state_->path = zip_name;
  state_->comment.clear();
  state_->kind = kArchiveNone;
  state_->entry_count = 0;
  ArchiveInput in(*env_->files, zip_name, env_->held);
  if (!in.ok()) return kArchiveFailed;
  uint8_t h[10];
  if (!in.Read(0, 10, h)) return kArchiveFailed;
  // Any method other than 8 is recorded as 99.
  method_ = h[2] == 8 ? 8 : 99;
  flags_ = h[3];
  mtime_ = static_cast<uint32_t>(h[4]) | static_cast<uint32_t>(h[5]) << 8 | static_cast<uint32_t>(h[6]) << 16 |
           static_cast<uint32_t>(h[7]) << 24;
  xfl_ = h[8];
  os_ = h[9];
  int64_t pos = 10;
  extra_.clear();
  name_.clear();
  std::string comment;
  // The optional fields must be read in the RFC order: extra, name, comment, header CRC. Each one
  // moves pos past the one before it.
  if (flags_ & 0x04) {
    uint16_t xlen;
    Bytes extra;
    if (!in.Le16(pos, &xlen) || !in.Read(pos + 2, xlen, &extra)) return kArchiveFailed;
    extra_.assign(extra.begin(), extra.end());
    pos += 2 + xlen;
  }
  if ((flags_ & 0x08) && !ReadZeroTerminated(in, &pos, &name_)) return kArchiveFailed;
  if ((flags_ & 0x10) && !ReadZeroTerminated(in, &pos, &comment)) return kArchiveFailed;
  if (flags_ & 0x02) {
    if (!in.Le16(pos, &header_crc_)) return kArchiveFailed;
    pos += 2;
  }
  // Bit 0x20 makes the reader skip 12 more bytes.
  if (flags_ & 0x20) pos += 12;
  if (name_.empty()) name_ = GZipDerivedName(zip_name);
  data_position_ = pos;
  // The last 8 bytes are the trailer: a 30-byte file with a bare 10-byte header has 12 compressed
  // bytes.
  compressed_size_ = in.size() - pos - 8;
  if (compressed_size_ < 0 || !in.Le32(in.size() - 8, &crc32_) || !in.Le32(in.size() - 4, &uncompressed_size_)) {
    return kArchiveFailed;
  }
  // The state is marked only after every read has succeeded, so a failure leaves the kind as none.
  state_->comment = comment;
  state_->kind = kArchiveGZip;
  state_->entry_count = 1;
  return kArchiveOk;
}

int16_t Cls_GZip::UnPack(const std::vector<bool>& zipped_file, const std::string&) {
  if (state_->entry_count == 0) return kArchiveBadSelection;
  state_->member_buffer.clear();
  ArchiveInput in(*env_->files, state_->path, env_->held);
  if (!in.ok()) return kArchiveFailed;
  // Only member 1 exists; if it is not selected, nothing is decoded and the call still succeeds.
  if (zipped_file.size() < 2 || !zipped_file[1]) return kArchiveOk;
  const int64_t limit = env_->max_member_bytes;
  // A member over the limit is passed over without being decoded, and the call still reports
  // success.
  if (compressed_size_ > limit || static_cast<int64_t>(uncompressed_size_) > limit) return kArchiveOk;
  if (!in.Read(data_position_, compressed_size_, &state_->member_buffer)) return kArchiveFailed;
  // A stored size of 0 gives -1, which Inflate treats as an output limit of 0.
  const int32_t last = static_cast<int32_t>(uncompressed_size_) - 1;
  if (Inflate(state_->member_buffer, last, false, env_->messages).failed()) {
    state_->member_buffer.clear();
    return kArchiveFailed;
  }
  HandOver(true, crc32_, uncompressed_size_, name_);
  // The buffer is cleared so that the member's bytes do not outlive the call.
  state_->member_buffer.clear();
  return kArchiveOk;
}

std::string Cls_GZip::Method(int32_t n) const {
  if (!Valid(n)) return std::string();
  return method_ == 8 ? "Deflate" : "Unknown";
}

}  // namespace zefo
