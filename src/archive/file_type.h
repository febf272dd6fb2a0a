// Cls_GetFileType: recognises the kind of an archive (the name decides TAR, the first two
// bytes ZIP and GZIP) and forwards every request to the matching reader. One instance holds
// one archive at a time; instances are independent, so each scanning thread keeps its own.
#pragma once

#include <memory>

#include "archive/gzip_reader.h"
#include "archive/tar_reader.h"
#include "archive/zip_reader.h"

namespace zefo {

class Cls_GetFileType {
 public:
  explicit Cls_GetFileType(ArchiveEnvironment env) : env_(std::move(env)) {}

  ArchiveEnvironment& environment() { return env_; }
  ArchiveState& state() { return state_; }
  int16_t ArchiveKind() const { return state_.kind; }

  // 0 when a reader took the file (even one that found nothing, but for TAR), -1 for an
  // empty name, -2 for an unknown kind, kArchiveFailed when the file cannot be read or the
  // reader failed on it.
  int16_t Get_Contents(const std::string& zip_name);
  int16_t UnPack(const std::vector<bool>& zipped_file, const std::string& to_path);
  bool CanUnpack() const { return reader_ != nullptr; }
  int32_t FileCount() const { return state_.kind ? state_.entry_count : 0; }

  std::string FileName(int32_t n) const { return reader_ ? reader_->FileName(n) : std::string(); }
  std::string CommentsFile(int32_t n) const { return reader_ ? reader_->CommentsFile(n) : std::string(); }
  std::string CommentsPack() const { return reader_ ? reader_->CommentsPack() : std::string(); }
  bool IsDir(int32_t n) const { return reader_ && reader_->IsDir(n); }
  std::string Method(int32_t n) const { return reader_ ? reader_->Method(n) : std::string(); }
  uint32_t CRC32(int32_t n) const { return reader_ ? reader_->CRC32(n) : 0; }
  int32_t Compressed_Size(int32_t n) const { return reader_ ? reader_->Compressed_Size(n) : 0; }
  int32_t UnCompressed_Size(int32_t n) const { return reader_ ? reader_->UnCompressed_Size(n) : 0; }
  bool Encrypted(int32_t n) const { return reader_ && reader_->Encrypted(n); }
  DateTime FileDateTime(int32_t n) const { return reader_ ? reader_->FileDateTime(n) : DateTime{}; }
  std::string SystemMadeBy(int32_t n) const { return reader_ ? reader_->SystemMadeBy(n) : std::string(); }
  std::string VersionMadeBy(int32_t n) const { return reader_ ? reader_->VersionMadeBy(n) : std::string(); }
  std::string SystemNeeded(int32_t n) const { return reader_ ? reader_->SystemNeeded(n) : std::string(); }
  std::string VersionNeeded(int32_t n) const { return reader_ ? reader_->VersionNeeded(n) : std::string(); }

 private:
  template <typename Reader>
  ArchiveReader* Use(std::unique_ptr<Reader>& slot) {
    if (!slot) slot = std::make_unique<Reader>(&env_, &state_);
    return reader_ = slot.get();
  }

  ArchiveEnvironment env_;
  ArchiveState state_;
  ArchiveReader* reader_ = nullptr;
  std::unique_ptr<Cls_Zip> zip_;
  std::unique_ptr<Cls_GZip> gzip_;
  std::unique_ptr<Cls_Tar> tar_;
};

}  // namespace zefo
