// Reads an uncompressed TAR archive: of each 512-byte header the name, size and mtime.
#pragma once

#include <vector>

#include "archive/archive_reader.h"

namespace zefo {

// An octal header field as the reader takes it: NULs removed, blanks trimmed, leading
// zeros dropped, then every character by its decimal value as a base-8 digit (a non-digit
// counts 0 but keeps its place; 8 and 9 are taken at face value).
int64_t TarOctal(const uint8_t* field, size_t size);

struct TarEntry {
  std::string name;
  int64_t mtime = 0, checksum = 0, size = 0, data_position = 0;
};

class Cls_Tar : public ArchiveReader {
 public:
  using ArchiveReader::ArchiveReader;

  int16_t Get_Contents(const std::string& zip_name) override;
  int16_t UnPack(const std::vector<bool>& zipped_file, const std::string& to_path) override;
  std::string FileName(int32_t n) const override { return Valid(n) ? entries_[n - 1].name : std::string(); }
  std::string CommentsFile(int32_t n) const override { return Valid(n) ? "Not Supported" : ""; }
  std::string CommentsPack() const override { return std::string(); }
  bool IsDir(int32_t n) const override;
  std::string Method(int32_t n) const override { return Valid(n) ? "Stored" : ""; }
  uint32_t CRC32(int32_t) const override { return 0; }
  int32_t Compressed_Size(int32_t n) const override { return UnCompressed_Size(n); }
  int32_t UnCompressed_Size(int32_t n) const override {
    return Valid(n) ? static_cast<int32_t>(entries_[n - 1].size) : 0;
  }
  bool Encrypted(int32_t) const override { return false; }
  DateTime FileDateTime(int32_t n) const override {
    return Valid(n) ? FromUnixTime(entries_[n - 1].mtime) : DateTime{};
  }
  std::string SystemMadeBy(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }
  std::string VersionMadeBy(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }
  std::string SystemNeeded(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }
  std::string VersionNeeded(int32_t n) const override { return Valid(n) ? "UnKnown" : ""; }

 private:
  std::vector<TarEntry> entries_;
};

}  // namespace zefo
