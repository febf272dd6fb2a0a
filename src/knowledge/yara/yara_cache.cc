/*
 * Reads and writes a cache file of compiled YARA rules: a little-endian header followed by the
 * payload. The header holds the magic, revision, header size, key, payload size and checksum, and
 * the identity of each included file. A read accepts the file only when it is a regular file owned
 * by the effective user and not writable by group or others. Its key must also match, every
 * included file must have unchanged device, inode, size and modification time, and the payload
 * checksum must agree. Anything else is a miss.
 */
#include "knowledge/yara/yara_cache.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cstring>

#include "platform/linux/cache_files.h"

namespace zefo {
namespace {

constexpr char kMagic[8] = {'Z', 'E', 'F', 'O', 'Y', 'A', 'R', 'A'};
// The fixed part is magic, revision, header size, key, payload size, checksum and include count:
// 44 bytes, which is a header with no includes.
constexpr size_t kFixedSize = 8 + 4 + 4 + 8 + 8 + 8 + 4;
// These caps bound what a header may claim, so a damaged count or length cannot ask for huge
// allocations.
constexpr uint32_t kMaxPath = 4096;
constexpr uint32_t kMaxIncludes = 100000;

// Writes little-endian whatever the host's byte order.
void Put32(std::string* out, uint32_t v) {
  for (int i = 0; i < 4; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}
void Put64(std::string* out, uint64_t v) {
  for (int i = 0; i < 8; ++i) out->push_back(static_cast<char>(v >> (8 * i)));
}

// Reads little-endian numbers from a view, bounds first.
class Reader {
 public:
  explicit Reader(std::string_view bytes) : bytes_(bytes) {}
  // pos_ never passes the size, so the subtraction cannot wrap.
  bool Get32(uint32_t* v) {
    if (bytes_.size() - pos_ < 4) return false;
    *v = 0;
    for (int i = 0; i < 4; ++i) *v |= static_cast<uint32_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 4;
    return true;
  }
  bool Get64(uint64_t* v) {
    if (bytes_.size() - pos_ < 8) return false;
    *v = 0;
    for (int i = 0; i < 8; ++i) *v |= static_cast<uint64_t>(static_cast<uint8_t>(bytes_[pos_ + i])) << (8 * i);
    pos_ += 8;
    return true;
  }
  bool GetText(size_t n, std::string* out) {
    if (bytes_.size() - pos_ < n) return false;
    out->assign(bytes_.substr(pos_, n));
    pos_ += n;
    return true;
  }
  size_t pos() const { return pos_; }

 private:
  std::string_view bytes_;
  size_t pos_ = 0;
};

// The user's own file, written by nobody else: compiled rules are code for libyara.
bool Trusted(int fd, int64_t* size) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return false;
  // The file must be owned by the effective user and writable by no group or other user.
  if (st.st_uid != geteuid() || (st.st_mode & (S_IWGRP | S_IWOTH))) return false;
  *size = st.st_size;
  return true;
}

// Loops over short reads. End of file (0) or an error fails.
bool ReadAt(int fd, int64_t offset, char* out, size_t n) {
  size_t done = 0;
  while (done < n) {
    const ssize_t got = pread(fd, out + done, n - done, offset + static_cast<int64_t>(done));
    if (got <= 0) return false;
    done += static_cast<size_t>(got);
  }
  return true;
}

}  // namespace

// Mixes in 8-byte words, then the last 0 to 7 bytes as one little-endian word. The length enters
// the seed, so appending zero bytes still changes the result.
uint64_t Checksum64(std::string_view bytes, uint64_t seed) {
  constexpr uint64_t kMul = 0x9E3779B97F4A7C15ULL;
  uint64_t h = seed ^ (bytes.size() * kMul);
  size_t i = 0;
  for (; i + 8 <= bytes.size(); i += 8) {
    uint64_t w;
    std::memcpy(&w, bytes.data() + i, 8);
    h = (h ^ w) * kMul;
    h ^= h >> 29;
  }
  uint64_t tail = 0;
  for (size_t k = 0; i + k < bytes.size(); ++k) tail |= static_cast<uint64_t>(static_cast<uint8_t>(bytes[i + k])) << (8 * k);
  h = (h ^ tail) * kMul;
  h ^= h >> 32;
  return h;
}

std::string EncodeYaraCacheHeader(const YaraCacheHeader& header) {
  std::string out(kMagic, sizeof(kMagic));
  Put32(&out, kYaraCacheRevision);
  // Leaves a placeholder at bytes 12 to 15, filled in once the whole header length is known.
  Put32(&out, 0);  // the size, set below
  Put64(&out, header.key);
  Put64(&out, header.payload_size);
  Put64(&out, header.payload_checksum);
  Put32(&out, static_cast<uint32_t>(header.includes.size()));
  for (const DatabaseFile& f : header.includes) {
    Put32(&out, static_cast<uint32_t>(f.path.size()));
    out += f.path;
    Put64(&out, f.device);
    Put64(&out, f.inode);
    Put64(&out, static_cast<uint64_t>(f.size));
    Put64(&out, static_cast<uint64_t>(f.modified_ns));
  }
  const uint32_t size = static_cast<uint32_t>(out.size());
  // One include with a 10-byte path makes the size 44 + 4 + 10 + 32 = 90.
  for (int i = 0; i < 4; ++i) out[12 + i] = static_cast<char>(size >> (8 * i));
  return out;
}

bool DecodeYaraCacheHeader(std::string_view bytes, YaraCacheHeader* out, size_t* header_size) {
  if (bytes.size() < kFixedSize || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) return false;
  Reader r(bytes.substr(sizeof(kMagic)));
  uint32_t revision, size, count;
  // A header from another revision is rejected rather than read.
  if (!r.Get32(&revision) || revision != kYaraCacheRevision || !r.Get32(&size)) return false;
  if (size < kFixedSize || size > bytes.size()) return false;
  // Reading from byte 16 within the first size bytes keeps every field inside the stated header.
  Reader h(bytes.substr(0, size).substr(16));
  YaraCacheHeader got;
  if (!h.Get64(&got.key) || !h.Get64(&got.payload_size) || !h.Get64(&got.payload_checksum) || !h.Get32(&count)) {
    return false;
  }
  if (count > kMaxIncludes) return false;
  for (uint32_t i = 0; i < count; ++i) {
    DatabaseFile f;
    uint32_t length;
    uint64_t file_size, modified;
    // An empty path, or one longer than kMaxPath, is rejected.
    if (!h.Get32(&length) || length == 0 || length > kMaxPath || !h.GetText(length, &f.path)) return false;
    if (!h.Get64(&f.device) || !h.Get64(&f.inode) || !h.Get64(&file_size) || !h.Get64(&modified)) return false;
    f.size = static_cast<int64_t>(file_size);
    f.modified_ns = static_cast<int64_t>(modified);
    got.includes.push_back(std::move(f));
  }
  if (16 + h.pos() != size) return false;  // the size says where the payload starts
  *out = std::move(got);
  *header_size = size;
  return true;
}

namespace {

// The header first, then the payload straight into *payload: compiled rules run to megabytes.
bool ReadYaraCacheFile(int fd, uint64_t key, std::string* payload) {
  int64_t file_size;
  char fixed[16];
  // The first 16 bytes hold the magic, revision and header size, which is enough to know how much
  // to read next.
  if (!Trusted(fd, &file_size) || file_size < static_cast<int64_t>(kFixedSize) || !ReadAt(fd, 0, fixed, sizeof(fixed))) {
    return false;
  }
  uint32_t size = 0;
  for (int i = 0; i < 4; ++i) size |= static_cast<uint32_t>(static_cast<uint8_t>(fixed[12 + i])) << (8 * i);
  if (size < kFixedSize || size > file_size) return false;
  std::string head(size, '\0');
  YaraCacheHeader header;
  size_t header_size;
  if (!ReadAt(fd, 0, head.data(), size) || !DecodeYaraCacheHeader(head, &header, &header_size)) return false;
  // The payload must fill the rest of the file exactly, so a file cut short or grown is refused.
  if (header.key != key || header.payload_size != static_cast<uint64_t>(file_size) - header_size) return false;
  // Any included file that changed, moved or vanished since the cache was written makes a miss.
  for (const DatabaseFile& was : header.includes) {
    DatabaseFile now;
    if (!IdentifyDatabaseFile(was.path, &now) || now.device != was.device || now.inode != was.inode ||
        now.size != was.size || now.modified_ns != was.modified_ns) {
      return false;
    }
  }
  payload->resize(static_cast<size_t>(header.payload_size));
  if (!ReadAt(fd, static_cast<int64_t>(header_size), payload->data(), payload->size())) return false;
  // The checksum is read over the whole payload, so it comes after the cheaper checks.
  return Checksum64(*payload) == header.payload_checksum;
}

}  // namespace

bool ReadYaraCache(const std::string& path, uint64_t key, std::string* payload) {
  // O_NOFOLLOW makes a symbolic link at path fail to open.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW);
  if (fd < 0) return false;
  const bool ok = ReadYaraCacheFile(fd, key, payload);
  close(fd);
  // A failed read leaves payload empty rather than partly filled.
  if (!ok) payload->clear();
  return ok;
}

bool WriteYaraCache(const std::string& path, YaraCacheHeader header, std::string_view payload) {
  const size_t slash = path.rfind('/');
  // The result of creating the folders is not checked; ReplaceHostFile's result decides the
  // outcome.
  if (slash != std::string::npos && slash > 0) MakeHostFolders(path.substr(0, slash), 0700);
  header.payload_size = payload.size();
  header.payload_checksum = Checksum64(payload);
  // Mode 0600 gives no group or other write permission, which the ownership check on read
  // requires.
  return ReplaceHostFile(path, EncodeYaraCacheHeader(header), payload, 0600);
}

}  // namespace zefo
