// The file that keeps a set's compiled YARA rules between runs, so that a start loads them
// instead of compiling. Layout (little-endian):
//
//   "ZEFOYARA"                 8 bytes
//   revision                   u32 (kYaraCacheRevision)
//   header size                u32: bytes of the whole header, these 16 included
//   key                        u64: the sources' identities and libyara's version
//   payload size, checksum     u64, u64
//   included files             u32 count, then each: u32 path length, path, u64 device,
//                              u64 inode, i64 size, i64 modified_ns
//   payload                    libyara's saved rules
//
// A file that is damaged, of another revision or key, or not the user's own is not taken:
// the caller compiles and writes a new one. Writers never disturb readers (temp + rename).
#pragma once

#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

#include "knowledge/yara/database_sources.h"

namespace zefo {

constexpr uint32_t kYaraCacheRevision = 1;

struct YaraCacheHeader {
  uint64_t key = 0;
  uint64_t payload_size = 0;
  uint64_t payload_checksum = 0;
  std::vector<DatabaseFile> includes;  // files the sources included, as they were compiled
};

std::string EncodeYaraCacheHeader(const YaraCacheHeader& header);
// The header at the start of bytes; false unless it is whole, of this revision and sane
// (sizes agree, paths of at most 4096 bytes). *header_size is the bytes it takes.
bool DecodeYaraCacheHeader(std::string_view bytes, YaraCacheHeader* out, size_t* header_size);

// A 64-bit checksum of bytes (not cryptographic: it finds damage, not forgery).
uint64_t Checksum64(std::string_view bytes, uint64_t seed = 0);

// The payload of the cache file at path when its key is key, its payload whole and every
// file it included unchanged; false otherwise (missing, damaged, foreign, stale, or owned by
// another user or writable by others).
bool ReadYaraCache(const std::string& path, uint64_t key, std::string* payload);
// Writes the cache file through a temporary file renamed over it, creating its folder
// (mode 0700) when missing; false when it cannot be written.
bool WriteYaraCache(const std::string& path, YaraCacheHeader header, std::string_view payload);

}  // namespace zefo
