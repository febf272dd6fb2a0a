// The operations every archive reader offers, the state the readers share, and the member
// hand-over that verifies each unpacked member and passes it to the member check.
#pragma once

#include <cstdint>
#include <functional>
#include <string>
#include <vector>

#include "archive/archive_input.h"
#include "archive/crc32.h"
#include "archive/dos_time.h"
#include "core/file_access.h"
#include "core/message_sink.h"

namespace zefo {

// ArchiveKind values.
constexpr int16_t kArchiveNone = 0, kArchiveZip = 1, kArchiveGZip = 2, kArchiveTar = 3;

// Result codes of Get_Contents and UnPack.
constexpr int16_t kArchiveOk = 0;
constexpr int16_t kArchiveNoName = -1;        // an empty name (GZIP UnPack: a refused password)
constexpr int16_t kArchiveUnknownType = -2;   // neither ZIP, GZIP nor TAR
constexpr int16_t kArchiveFailed = -3;        // cannot open, truncated or damaged, cannot unpack
constexpr int16_t kArchiveBadSelection = -10; // no members, or a flag array of the wrong size

// Members announced larger than this are passed over, as members of a method that is not
// unpacked are: one forged header must not make the program claim gigabytes.
constexpr int64_t kDefaultMaxMemberBytes = 100 * 1024 * 1024;

// The hand-over's messages.
constexpr char kCrcFailedMessage[] = "CRC calculation failed";
constexpr char kCrcErrorMessage[] = "CRC error";
constexpr char kSizeErrorMessage[] = "Error in decompressed size";

// Receives each unpacked member: its bytes, their count, its name, the archive report path.
using MemberCheck =
    std::function<void(const Bytes& data, int32_t n, const std::string& name, const std::string& report_path)>;

// What the readers use from outside. One per archive facade; not shared between threads.
struct ArchiveEnvironment {
  FileAccess* files = nullptr;
  MessageSink* messages = nullptr;  // may be null: messages are then dropped
  MemberCheck check;                // may be empty: members are then only unpacked
  int64_t max_member_bytes = kDefaultMaxMemberBytes;
  HeldFile held{};  // the archive as its caller holds it open: read through it, not opened again
};

// The state the readers of one facade share (only one archive is open at a time).
struct ArchiveState {
  int16_t kind = kArchiveNone;
  int32_t entry_count = 0;
  std::string path;      // given to Get_Contents; UnPack opens it again
  std::string comment;   // ZIP and GZIP archive comment
  Bytes member_buffer;   // MemberBuffer: a member's stored, then unpacked, bytes
  Bytes member_data;     // the copy handed to the member check
  std::string report_path;
};

class ArchiveReader {
 public:
  ArchiveReader(ArchiveEnvironment* env, ArchiveState* state) : env_(env), state_(state) {}
  virtual ~ArchiveReader() = default;

  // Reads the archive's directory; kArchiveOk or a negative code.
  virtual int16_t Get_Contents(const std::string& zip_name) = 0;
  // Unpacks the members whose flag (index 1 to the entry count) is true and hands each to
  // the member check.
  virtual int16_t UnPack(const std::vector<bool>& zipped_file, const std::string& to_path) = 0;
  int16_t Pack(const std::string&, const std::vector<std::string>&, int, int, bool) { return 0; }
  bool CanUnpack() const { return true; }
  int32_t FileCount() const { return state_->entry_count; }

  // Member queries (1-based FileNum); 0, false or empty text outside 1..entry count.
  virtual std::string FileName(int32_t n) const = 0;
  virtual std::string CommentsFile(int32_t n) const = 0;
  virtual std::string CommentsPack() const = 0;
  virtual bool IsDir(int32_t n) const = 0;
  virtual std::string Method(int32_t n) const = 0;
  virtual uint32_t CRC32(int32_t n) const = 0;
  virtual int32_t Compressed_Size(int32_t n) const = 0;
  virtual int32_t UnCompressed_Size(int32_t n) const = 0;
  virtual bool Encrypted(int32_t n) const = 0;
  virtual DateTime FileDateTime(int32_t n) const = 0;
  virtual std::string SystemMadeBy(int32_t n) const = 0;
  virtual std::string VersionMadeBy(int32_t n) const = 0;
  virtual std::string SystemNeeded(int32_t n) const = 0;
  virtual std::string VersionNeeded(int32_t n) const = 0;

 protected:
  // The index test of every member query.
  bool Valid(int32_t n) const {
    return state_->kind != kArchiveNone && n >= 1 && n <= state_->entry_count;
  }
  // The flag array of UnPack names every member (indices 0 to the entry count) and there is one.
  bool SelectionFits(const std::vector<bool>& zipped_file) const {
    return state_->entry_count != 0 && zipped_file.size() == static_cast<size_t>(state_->entry_count) + 1;
  }
  // Verifies MemberBuffer (CRC when check_crc, then size), copies it and calls the check.
  void HandOver(bool check_crc, uint32_t stored_crc, int64_t stored_size, const std::string& name);
  void Message(const char* text) const {
    if (env_->messages) env_->messages->Notify(text);
  }

  ArchiveEnvironment* env_;
  ArchiveState* state_;
  Cls_CRC32 crc_;
};

}  // namespace zefo
