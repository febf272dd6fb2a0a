// Finds resources of a PE file (32- or 64-bit) through its resource directory: every offset
// and size is checked against the file before anything is read or allocated.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_access.h"

namespace zefo {

constexpr uint32_t kResourceIcon = 3, kResourceGroupIcon = 14;

// Resource data larger than this is not read (no icon or icon group comes close).
constexpr uint32_t kMaxResourceBytes = 4 * 1024 * 1024;

class PeResources {
 public:
  // Reads the section table and the resource directory's place from the NT headers at
  // nt_offset; ok() is false for files without one.
  PeResources(FileAccess& fa, int32_t handle, int32_t nt_offset);
  bool ok() const { return root_ != 0; }

  // The data of the first resource of a type (named entries first, then numbers in order),
  // first language; false when there is none.
  bool First(uint32_t type, Bytes* data);
  // The data of the resource of a type with a numeric id, first language.
  bool ById(uint32_t type, uint32_t id, Bytes* data);

 private:
  bool Read(uint32_t offset, uint32_t size, Bytes* out);
  uint32_t U32(uint32_t offset);
  // The file offset of an image address, 0 when no section maps it.
  uint32_t FileOffset(uint32_t rva);
  // The subdirectory (or data entry) of a directory entry chosen by id (or the first).
  bool Entry(uint32_t directory, bool first, uint32_t id, uint32_t* target, bool* is_directory);
  bool Data(uint32_t type_entry_target, bool first, uint32_t id, Bytes* data);

  FileAccess& fa_;
  int32_t handle_;
  int64_t file_size_;
  uint32_t root_ = 0;         // file offset of the resource directory
  uint32_t root_rva_ = 0;
  struct Section {
    uint32_t va, vsize, raw_offset, raw_size;
  };
  std::vector<Section> sections_;
};

}  // namespace zefo
