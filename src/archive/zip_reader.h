// Reads ZIP archives: the central directory into a table of entries; members stored
// (method 0), deflated (8) or deflated with Deflate64 (9) unpacked in memory. No
// decryption, no spanning, no ZIP64.
#pragma once

#include <vector>

#include "archive/archive_reader.h"

namespace zefo {

struct ZipEntry {
  uint16_t version_made_by = 0, version_needed = 0, flags = 0, method = 0, dos_time = 0, dos_date = 0;
  uint32_t crc32 = 0, compressed_size = 0, uncompressed_size = 0;
  uint16_t disk_number_start = 0, internal_attributes = 0;
  uint32_t external_attributes = 0, local_header_offset = 0;
  std::string name, extra, comment;
};

// Text of a ZIP method number, and of the system byte of a version field.
std::string ZipMethodText(int method);
std::string ZipSystemText(int system);

class Cls_Zip : public ArchiveReader {
 public:
  using ArchiveReader::ArchiveReader;

  int16_t Get_Contents(const std::string& zip_name) override;
  int16_t UnPack(const std::vector<bool>& zipped_file, const std::string& to_path) override;
  std::string FileName(int32_t n) const override { return Valid(n) ? entries_[n - 1].name : std::string(); }
  std::string CommentsFile(int32_t n) const override { return Valid(n) ? entries_[n - 1].comment : std::string(); }
  std::string CommentsPack() const override { return state_->comment; }
  bool IsDir(int32_t n) const override;
  std::string Method(int32_t n) const override { return Valid(n) ? ZipMethodText(entries_[n - 1].method) : std::string(); }
  uint32_t CRC32(int32_t n) const override { return Valid(n) ? entries_[n - 1].crc32 : 0; }
  int32_t Compressed_Size(int32_t n) const override;
  int32_t UnCompressed_Size(int32_t n) const override;
  bool Encrypted(int32_t n) const override { return Valid(n) && (entries_[n - 1].flags & 1); }
  DateTime FileDateTime(int32_t n) const override;
  std::string SystemMadeBy(int32_t n) const override;
  std::string VersionMadeBy(int32_t n) const override;
  std::string SystemNeeded(int32_t n) const override;
  std::string VersionNeeded(int32_t n) const override;

 private:
  std::vector<ZipEntry> entries_;
};

}  // namespace zefo
