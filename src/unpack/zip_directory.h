// The central directory of a ZIP held in memory, for the members the unpacker reads itself
// (Deflate64, which libarchive does not unpack).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

struct ZipDirectoryEntry {
  std::string name;
  uint16_t flags = 0;
  uint16_t method = 0;
  uint32_t crc32 = 0;
  uint64_t compressed_size = 0;
  uint64_t uncompressed_size = 0;
  uint64_t local_header_offset = 0;
};

// The entries of the last end record's directory; false when there is none or it runs past
// the bytes.
bool ReadZipDirectory(std::string_view zip, std::vector<ZipDirectoryEntry>* entries);
// Where the member's data begins (after its local header); false when it is not there.
bool ZipMemberData(std::string_view zip, const ZipDirectoryEntry& entry, std::string_view* data);

}  // namespace zefo
