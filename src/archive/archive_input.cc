/*
 * Reads an archive's bytes at given offsets through FileAccess, either borrowing a handle the
 * caller holds or opening and later closing its own. Each read is bounds-checked against the
 * length taken at open. Reads that fit inside a cached 64 KiB window are served from memory;
 * larger reads go to the file directly, and any other read refills the window from its offset.
 * Le16 and Le32 build little-endian values on top of Read.
 */
#include "archive/archive_input.h"

#include <cstring>

#include "core/file_helpers.h"

namespace zefo {
namespace {
constexpr int64_t kWindow = 64 * 1024;
}

ArchiveInput::ArchiveInput(FileAccess& fa, const std::string& path, const HeldFile& held)
    : fa_(fa), owned_(held.handle == 0 || held.path != path) {
  handle_ = owned_ ? OpenFileForRead(fa, path) : held.handle;
  // When the open fails, size_ stays -1, so ok() is false and every read fails.
  if (handle_ != 0) size_ = fa_.VbFileLen(handle_);
}

ArchiveInput::~ArchiveInput() {
  if (handle_ != 0 && owned_) CloseFile(fa_, handle_);
}

bool ArchiveInput::Read(int64_t offset, int64_t n, uint8_t* out) {
  // Writing the test as n > size_ - offset avoids computing offset + n, which could overflow.
  if (!ok() || offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return false;
  if (n == 0) return true;
  // Example: a window starting at 0 that holds 65536 bytes serves a 4-byte read at offset 100
  // without touching the file.
  if (offset >= window_start_ && offset + n <= window_start_ + static_cast<int64_t>(window_.size())) {
    std::memcpy(out, window_.data() + (offset - window_start_), static_cast<size_t>(n));
    return true;
  }
  if (n > kWindow) {
    Bytes direct;
    // A read larger than the window goes to the file directly and leaves the window as it was; the
    // position passed to VbReadFileB is offset + 1.
    if (fa_.VbReadFileB(handle_, static_cast<int32_t>(offset + 1), static_cast<int32_t>(n), &direct) != n) return false;
    std::memcpy(out, direct.data(), static_cast<size_t>(n));
    return true;
  }
  // The window is refilled from the read's offset, up to 64 KiB or up to the end of the file, so
  // the header reads that follow it are served from memory.
  const int64_t len = std::min(kWindow, size_ - offset);
  if (fa_.VbReadFileB(handle_, static_cast<int32_t>(offset + 1), static_cast<int32_t>(len), &window_) != len) {
    // A short read empties the window, so later reads cannot be served stale bytes.
    window_.clear();
    return false;
  }
  window_start_ = offset;
  std::memcpy(out, window_.data(), static_cast<size_t>(n));
  return true;
}

bool ArchiveInput::Read(int64_t offset, int64_t n, Bytes* out) {
  if (!ok() || offset < 0 || n < 0 || offset > size_ || n > size_ - offset) return false;
  // out is sized before the read and emptied if the read fails, so it never keeps partial data.
  out->resize(static_cast<size_t>(n));
  if (Read(offset, n, out->data())) return true;
  out->clear();
  return false;
}

bool ArchiveInput::Le16(int64_t offset, uint16_t* v) {
  uint8_t b[2];
  if (!Read(offset, 2, b)) return false;
  *v = static_cast<uint16_t>(b[0] | b[1] << 8);
  return true;
}

bool ArchiveInput::Le32(int64_t offset, uint32_t* v) {
  uint8_t b[4];
  if (!Read(offset, 4, b)) return false;
  *v = static_cast<uint32_t>(b[0]) | static_cast<uint32_t>(b[1]) << 8 | static_cast<uint32_t>(b[2]) << 16 |
       static_cast<uint32_t>(b[3]) << 24;
  return true;
}

}  // namespace zefo
