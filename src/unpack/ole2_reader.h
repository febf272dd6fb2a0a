// OLE2 compound files (Office 97-2003 documents, MSI, embedded objects): a file system of
// sectors whose allocation table, directory of storages and streams, and small-stream area
// are chains of sectors. The reader follows every chain within the file's bytes and stops
// at loops.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

bool LooksLikeOle2(std::string_view head);

struct Ole2Entry {
  std::string name;  // as stored, UTF-8 (control characters such as "\x01" kept)
  std::string path;  // storages and name joined by "/", without control characters
  uint8_t type = 0;  // 1 storage, 2 stream, 5 root
  uint32_t start = 0;
  uint64_t size = 0;
  int parent = -1;   // index of the storage that holds it
};

class Ole2File {
 public:
  static constexpr uint8_t kStorage = 1;
  static constexpr uint8_t kStream = 2;
  static constexpr uint8_t kRoot = 5;

  // Reads the header, the allocation tables and the directory of bytes (which must outlive
  // the reader); false when they are not a compound file.
  bool Open(std::string_view bytes);
  const std::vector<Ole2Entry>& entries() const { return entries_; }
  // A stream's bytes, at most max of them. False when its chain ends early or loops (the
  // bytes read are kept).
  bool Read(const Ole2Entry& entry, size_t max, std::string* out) const;
  // The entry named `name` (ASCII letters compared without case) held by storage index
  // `storage`, or null.
  const Ole2Entry* Child(int storage, std::string_view name) const;
  // The directory or a table could not be read whole.
  bool damaged() const { return damaged_; }

 private:
  // The sectors of the chain from start, by the table given, at most limit of them.
  bool Chain(const std::vector<uint32_t>& table, uint32_t start, size_t limit, std::vector<uint32_t>* out) const;
  std::string_view Sector(uint32_t index) const;

  std::string_view bytes_;
  size_t sector_size_ = 512;
  size_t mini_size_ = 64;
  uint32_t mini_cutoff_ = 4096;
  size_t sectors_ = 0;
  std::vector<uint32_t> fat_, mini_fat_;
  std::vector<uint32_t> mini_chain_;  // the sectors of the small-stream area
  std::vector<Ole2Entry> entries_;
  std::vector<std::vector<int>> children_;  // each storage's entries
  bool damaged_ = false;
};

}  // namespace zefo
