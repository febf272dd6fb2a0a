// An object's bytes read at any offset: a file through its open handle (never read whole),
// an inner object from the bytes its container handed out.
#pragma once

#include <cstdint>
#include <string_view>

#include "core/scan_stage.h"

namespace zefo {

class ObjectSource {
 public:
  ObjectSource(const ScanObject& object, StageContext& context);

  // False when the object's bytes cannot be read at all.
  bool ok() const { return size_ >= 0; }
  int64_t size() const { return size_; }
  // Up to n bytes at offset into buf; the count read (0 at the end), -1 on a read error.
  int64_t ReadAt(int64_t offset, void* buf, size_t n) const;
  // The bytes held in memory, when the object is an inner one (empty for a file).
  std::string_view memory() const { return memory_; }
  bool in_memory() const { return in_memory_; }

 private:
  FileAccess* files_ = nullptr;
  int32_t handle_ = 0;
  std::string_view memory_;
  bool in_memory_ = false;
  int64_t size_ = -1;
};

}  // namespace zefo
