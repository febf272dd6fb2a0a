// An archive file opened for reading through the file class, with exact, bounds-checked
// reads at byte offsets (a read that would pass the end fails and reads nothing) and a
// small window so that many small header reads cost few file reads.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_access.h"

namespace zefo {

// A file the caller already holds open for reading (handle 0: none).
struct HeldFile {
  int32_t handle = 0;
  std::string path;
};

class ArchiveInput {
 public:
  // Reads the file through the held handle when it names the same path (and leaves it
  // open), else opens the file itself.
  ArchiveInput(FileAccess& fa, const std::string& path, const HeldFile& held = HeldFile());
  ~ArchiveInput();
  ArchiveInput(const ArchiveInput&) = delete;
  ArchiveInput& operator=(const ArchiveInput&) = delete;

  bool ok() const { return handle_ != 0 && size_ >= 0; }
  int64_t size() const { return size_; }
  // Exactly n bytes at offset into out (replacing its contents); false when they are not all
  // in the file.
  bool Read(int64_t offset, int64_t n, Bytes* out);
  bool Read(int64_t offset, int64_t n, uint8_t* out);
  bool Le16(int64_t offset, uint16_t* v);
  bool Le32(int64_t offset, uint32_t* v);

 private:
  FileAccess& fa_;
  int32_t handle_;
  bool owned_;  // opened here, closed here
  int64_t size_ = -1;
  Bytes window_;
  int64_t window_start_ = 0;
};

}  // namespace zefo
