// Reads a GZIP file (RFC 1952) as an archive of one member.
#pragma once

#include "archive/archive_reader.h"

namespace zefo {

// Returns the text for a GZIP header OS byte.
std::string GZipSystemText(int os);
// The member name derived from an archive path when the header stores none:
// "report.txt.gz" -> "report.txt", "backup.tgz" -> "backup.tar", otherwise empty.
std::string GZipDerivedName(const std::string& archive_path);

// Treats a GZIP file as a one-member archive. Get_Contents fills the header fields below, and the
// accessors answer only for a member that Valid accepts.
class Cls_GZip : public ArchiveReader {
 public:
  using ArchiveReader::ArchiveReader;

  int16_t Get_Contents(const std::string& zip_name) override;
  int16_t UnPack(const std::vector<bool>& zipped_file, const std::string& to_path) override;
  std::string FileName(int32_t n) const override { return Valid(n) ? name_ : std::string(); }
  std::string CommentsFile(int32_t n) const override { return Valid(n) ? state_->comment : std::string(); }
  std::string CommentsPack() const override { return state_->comment; }
  // A GZIP member is always a single file, never a directory, and is never reported as encrypted.
  bool IsDir(int32_t) const override { return false; }
  std::string Method(int32_t n) const override;
  uint32_t CRC32(int32_t n) const override { return Valid(n) ? crc32_ : 0; }
  // Both sizes are narrowed to int32_t; the uncompressed size is the 32-bit value from the
  // trailer.
  int32_t Compressed_Size(int32_t n) const override { return Valid(n) ? static_cast<int32_t>(compressed_size_) : 0; }
  int32_t UnCompressed_Size(int32_t n) const override { return Valid(n) ? static_cast<int32_t>(uncompressed_size_) : 0; }
  bool Encrypted(int32_t) const override { return false; }
  // The header's Unix seconds are converted without any time-zone adjustment.
  DateTime FileDateTime(int32_t n) const override { return Valid(n) ? FromUnixTime(mtime_) : DateTime{}; }
  // The OS text is returned for any n, without a Valid check.
  std::string SystemMadeBy(int32_t) const override { return GZipSystemText(os_); }
  std::string VersionMadeBy(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }
  std::string SystemNeeded(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }
  std::string VersionNeeded(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }

 private:
  // method_ is 8 or 99. flags_ holds the header flag byte, and os_ selects the text that
  // SystemMadeBy returns.
  int method_ = 0, flags_ = 0, xfl_ = 0, os_ = 0;
  uint32_t mtime_ = 0, crc32_ = 0, uncompressed_size_ = 0;
  uint16_t header_crc_ = 0;
  std::string extra_, name_;
  // data_position_ is the offset just past the optional header fields. compressed_size_ runs from
  // there to the trailer.
  int64_t data_position_ = 0, compressed_size_ = 0;
};

}  // namespace zefo
