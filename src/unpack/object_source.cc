/*
 * Offers positional reads over either a top-level file's handle or an inner object's in-memory
 * bytes. The constructor picks the mode and sets size_, which stays -1 when neither is available.
 */
#include "unpack/object_source.h"

#include <algorithm>
#include <cstring>

namespace zefo {

ObjectSource::ObjectSource(const ScanObject& object, StageContext& context) {
  // Only a top-level object with a handle is read through FileAccess. A deeper object must have
  // all its bytes in memory.
  if (object.depth == 0 && object.handle != 0) {
    files_ = &context.files();
    handle_ = object.handle;
    size_ = files_->Size(handle_);
    return;
  }
  std::string_view all;
  if (object.bytes && object.bytes->All(&all)) {
    memory_ = all;
    in_memory_ = true;
    size_ = static_cast<int64_t>(all.size());
  }
}

int64_t ObjectSource::ReadAt(int64_t offset, void* buf, size_t n) const {
  if (offset < 0 || size_ < 0) return -1;
  if (offset >= size_ || n == 0) return 0;
  // The read is clipped at the end: with size 100, offset 90 and n 50, want is 10.
  const size_t want = static_cast<size_t>(std::min<int64_t>(static_cast<int64_t>(n), size_ - offset));
  if (in_memory_) {
    std::memcpy(buf, memory_.data() + offset, want);
    return static_cast<int64_t>(want);
  }
  size_t got = 0;
  while (got < want) {
    const int64_t r = files_->ReadAt(handle_, offset + static_cast<int64_t>(got), static_cast<char*>(buf) + got,
                                     static_cast<int64_t>(want - got));
    // A failure after some bytes returns the partial count; -1 comes back only when nothing was
    // read.
    if (r < 0) return got ? static_cast<int64_t>(got) : -1;
    // A zero read means the file ended early, and the short count is returned.
    if (r == 0) break;
    got += static_cast<size_t>(r);
  }
  return static_cast<int64_t>(got);
}

}  // namespace zefo
