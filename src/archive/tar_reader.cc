/*
 * Lists and unpacks an uncompressed TAR archive. Get_Contents walks 512-byte headers from offset
 * 0, keeping each name, size, mtime, checksum and data position, and stops at the first header
 * whose name is empty. UnPack reopens the file by the path Get_Contents stored and reads each
 * selected member, by those positions and sizes, into the shared member buffer before handing it
 * over. Get_Contents must therefore run first.
 */
#include "archive/tar_reader.h"

#include <cstring>

#include "archive/archive_input.h"

namespace zefo {
namespace {
constexpr int kBlock = 512;
}

// Example: " 0017 \0" loses its NUL, trims to "0017", drops the zero to "17" and gives 15; a field
// of only NULs or blanks gives 0.
int64_t TarOctal(const uint8_t* field, size_t size) {
  std::string s;
  for (size_t i = 0; i < size; ++i) {
    if (field[i] != 0) s.push_back(static_cast<char>(field[i]));
  }
  size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return 0;
  s = s.substr(b, s.find_last_not_of(' ') - b + 1);
  s.erase(0, s.find_first_not_of('0') == std::string::npos ? s.size() : s.find_first_not_of('0'));
  int64_t v = 0;
  for (char c : s) {
    const int digit = c >= '0' && c <= '9' ? c - '0' : 0;
    // Tested before multiplying, so v * 8 + 9 stays within INT64_MAX.
    if (v > (INT64_MAX - 9) / 8) return INT64_MAX;  // far beyond any file: saturate
    v = v * 8 + digit;
  }
  return v;
}

int16_t Cls_Tar::Get_Contents(const std::string& zip_name) {
  // State is cleared first, so a file that cannot be opened leaves an empty listing.
  state_->path = zip_name;
  state_->comment.clear();
  state_->kind = kArchiveNone;
  state_->entry_count = 0;
  entries_.clear();
  ArchiveInput in(*env_->files, zip_name, env_->held);
  if (!in.ok()) return kArchiveFailed;
  std::vector<TarEntry> entries;
  entries.reserve(100);
  int64_t pos = 0;
  for (;;) {
    uint8_t h[kBlock] = {0};
    // At the end of the file the header reads as all zero (a short last block as far as it goes).
    if (pos < in.size()) in.Read(pos, std::min<int64_t>(kBlock, in.size() - pos), h);
    TarEntry e;
    for (int i = 0; i < 100; ++i) {
      if (h[i]) e.name.push_back(static_cast<char>(h[i]));
    }
    if (e.name.empty()) break;
    if (entries.size() == entries.capacity()) entries.reserve(entries.size() + 50);
    e.mtime = TarOctal(h + 136, 12);
    e.checksum = TarOctal(h + 148, 8);
    e.size = TarOctal(h + 124, 12);
    e.data_position = pos + kBlock;
    // Data fills whole blocks: 1000 bytes round up to 2.
    const int64_t blocks = e.size / kBlock + (e.size % kBlock ? 1 : 0);
    entries.push_back(std::move(e));
    // The entry is kept, but a size this large leaves no room for another header, and stopping
    // here keeps pos + 512 + blocks * 512 from overflowing.
    if (blocks > (INT64_MAX - pos) / kBlock - 1) break;  // a size past any file: no header can follow
    pos += kBlock + blocks * kBlock;
  }
  entries_ = std::move(entries);
  entries_.shrink_to_fit();
  state_->entry_count = static_cast<int32_t>(entries_.size());
  // With no entries the kind stays kArchiveNone though the result is kArchiveOk.
  if (state_->entry_count > 0) state_->kind = kArchiveTar;
  return kArchiveOk;
}

int16_t Cls_Tar::UnPack(const std::vector<bool>& zipped_file, const std::string&) {
  if (!SelectionFits(zipped_file)) return kArchiveBadSelection;
  state_->member_buffer.clear();
  ArchiveInput in(*env_->files, state_->path, env_->held);
  if (!in.ok()) return kArchiveFailed;
  for (int32_t i = 1; i <= state_->entry_count; ++i) {
    if (!zipped_file[i] || IsDir(i)) continue;
    const TarEntry& e = entries_[i - 1];
    if (e.size > env_->max_member_bytes) continue;
    // Bytes the header claims past the end of the file read as zero.
    state_->member_buffer.assign(static_cast<size_t>(e.size), 0);
    // Clamped to 0 when data starts past the end; 64 bytes announced with 3 present reads 3 and
    // leaves 61 zeros.
    const int64_t available = std::max<int64_t>(0, std::min(e.size, in.size() - e.data_position));
    if (available > 0 && !in.Read(e.data_position, available, state_->member_buffer.data())) return kArchiveFailed;
    // TAR records no CRC, so false and 0 go where the ZIP reader passes true and the recorded CRC.
    HandOver(false, 0, e.size, e.name);
  }
  state_->member_buffer.clear();
  return kArchiveOk;
}

bool Cls_Tar::IsDir(int32_t n) const {
  if (!Valid(n)) return false;
  const TarEntry& e = entries_[n - 1];
  // A folder is an empty member whose name ends in '/'.
  return e.size == 0 && !e.name.empty() && e.name.back() == '/';
}

}  // namespace zefo
