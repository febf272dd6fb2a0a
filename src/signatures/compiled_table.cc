#include "signatures/compiled_table.h"

#include <fcntl.h>
#include <sys/mman.h>
#include <sys/stat.h>
#include <unistd.h>

#include <chrono>
#include <cstring>

#include "core/file_helpers.h"
#include "core/sip_hash.h"
#include "platform/linux/cache_files.h"

namespace zefo {
namespace {

// The file: a 48-byte header (the magic, the format version and the record count as 32-bit
// numbers, then the source identity, the table's identity, the file's length and a checksum
// of the header's other fields and all that follows it as 64-bit numbers), a directory of
// the sections (offset and size, 64 bits each, in the order of Section), then the sections:
// the date's text and the table's parts (SignatureTable::Parts). Numbers little-endian.
constexpr char kMagic[8] = {'Z', 'E', 'F', 'O', 'D', 'B', 'T', 'C'};
constexpr uint32_t kFormatVersion = 2;
enum Section { kDate, kArena, kSlots, kKeyOffsets, kRecordKeys, kNameStarts, kNameBytes, kSections };
constexpr size_t kHeaderBytes = 48, kDirectoryBytes = 16 * kSections;
// More than any table can need (the records are at most the database's text, with their
// index and offsets): a larger file is not read.
constexpr uint64_t kMaxCompiledBytes = 4 * (uint64_t{kMaxTextFileBytes} + 64 * uint64_t{kMaxSignatureRecords});
constexpr int64_t kSettledNs = 2000000000;

void Put32(std::string* s, uint32_t v) {
  for (int i = 0; i < 4; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
void Put64(std::string* s, uint64_t v) {
  for (int i = 0; i < 8; ++i) s->push_back(static_cast<char>(v >> (8 * i)));
}
uint32_t Get32(const char* p) {
  uint32_t v = 0;
  for (int i = 0; i < 4; ++i) v |= static_cast<uint32_t>(static_cast<uint8_t>(p[i])) << (8 * i);
  return v;
}
uint64_t Get64(const char* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

uint64_t SourceIdentity(const std::string& path, const FileIdentity& id) {
  std::string key = path;
  key.push_back('\0');
  Put32(&key, kFormatVersion);
  Put64(&key, id.device);
  Put64(&key, id.inode);
  Put64(&key, static_cast<uint64_t>(id.size));
  Put64(&key, static_cast<uint64_t>(id.modified_ns));
  Put64(&key, static_cast<uint64_t>(id.changed_ns));
  return SipHash64(SipKey{}, key);
}

// The file at path mapped read-only, held by the pointer; null when it cannot be.
std::shared_ptr<const void> MapHostFile(const std::string& path, std::string_view* bytes) {
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK);
  if (fd < 0) return nullptr;
  struct stat st;
  void* m = MAP_FAILED;
  size_t size = 0;
  if (fstat(fd, &st) == 0 && S_ISREG(st.st_mode) && st.st_size > 0 &&
      static_cast<uint64_t>(st.st_size) <= kMaxCompiledBytes) {
    size = static_cast<size_t>(st.st_size);
    m = mmap(nullptr, size, PROT_READ, MAP_PRIVATE, fd, 0);
  }
  close(fd);
  if (m == MAP_FAILED) return nullptr;
  *bytes = std::string_view(static_cast<const char*>(m), size);
  return std::shared_ptr<const void>(m, [size](const void* p) { munmap(const_cast<void*>(p), size); });
}

// The checksum of a header's first 40 bytes and a body.
uint64_t Checksum(std::string_view head, std::string_view body) {
  std::string summed(head.substr(0, 40));
  Put64(&summed, SipHash64(SipKey{}, body));
  return SipHash64(SipKey{}, summed);
}

bool Settled(const FileIdentity& id) {
  const int64_t now_ns = std::chrono::duration_cast<std::chrono::nanoseconds>(
                             std::chrono::system_clock::now().time_since_epoch()).count();
  return id.changed_ns <= now_ns - kSettledNs && id.modified_ns <= now_ns - kSettledNs;
}

}  // namespace

std::string CompileSignatureTable(const SignatureTable& table, uint64_t source_identity) {
  std::string keep;
  const SignatureTable::Parts p = table.ToParts(&keep);
  const std::string_view sections[kSections] = {p.date, p.arena, p.slot_bytes, p.key_offsets,
                                                p.record_keys, p.name_starts, p.name_bytes};
  std::string rest;
  uint64_t at = kHeaderBytes + kDirectoryBytes;
  for (const std::string_view section : sections) {
    Put64(&rest, at);
    Put64(&rest, section.size());
    at += section.size();
  }
  for (const std::string_view section : sections) rest.append(section);
  std::string out(kMagic, sizeof(kMagic));
  Put32(&out, kFormatVersion);
  Put32(&out, p.count);
  Put64(&out, source_identity);
  Put64(&out, p.identity);
  Put64(&out, kHeaderBytes + rest.size());
  Put64(&out, Checksum(out, rest));
  out += rest;
  return out;
}

namespace {

bool ReadCompiled(std::string_view bytes, uint64_t source_identity, std::shared_ptr<const void> owner,
                  SignatureTable* table) {
  if (bytes.size() < kHeaderBytes + kDirectoryBytes || std::memcmp(bytes.data(), kMagic, sizeof(kMagic)) != 0) {
    return false;
  }
  const char* h = bytes.data();
  if (Get32(h + 8) != kFormatVersion || Get64(h + 16) != source_identity || Get64(h + 32) != bytes.size()) {
    return false;
  }
  if (Checksum(bytes, bytes.substr(kHeaderBytes)) != Get64(h + 40)) return false;
  std::string_view sections[kSections];
  for (int i = 0; i < kSections; ++i) {
    const uint64_t offset = Get64(h + kHeaderBytes + 16 * i), size = Get64(h + kHeaderBytes + 16 * i + 8);
    if (offset < kHeaderBytes + kDirectoryBytes || offset > bytes.size() || size > bytes.size() - offset) return false;
    sections[i] = bytes.substr(offset, size);
  }
  SignatureTable::Parts p;
  p.identity = Get64(h + 24);
  p.date = std::string(sections[kDate]);
  p.count = Get32(h + 12);
  p.arena = sections[kArena], p.slot_bytes = sections[kSlots], p.key_offsets = sections[kKeyOffsets];
  p.record_keys = sections[kRecordKeys], p.name_starts = sections[kNameStarts], p.name_bytes = sections[kNameBytes];
  p.owner = std::move(owner);
  return SignatureTable::FromParts(std::move(p), table);
}

}  // namespace

bool ReadCompiledSignatureTable(std::string_view bytes, uint64_t source_identity, SignatureTable* table) {
  // The table views the bytes: a copy of them is kept with it.
  auto copy = std::make_shared<const std::string>(bytes);
  const std::string_view view(*copy);
  return ReadCompiled(view, source_identity, std::move(copy), table);
}

uint64_t CompiledTableChecksum(std::string_view bytes) {
  return bytes.size() < kHeaderBytes ? 0 : Checksum(bytes, bytes.substr(kHeaderBytes));
}

std::string CompiledTablePath(const std::string& cache_folder, const std::string& database_host_path) {
  char name[40];
  std::snprintf(name, sizeof(name), "/db1-%016llx.table",
                static_cast<unsigned long long>(SipHash64(SipKey{}, database_host_path)));
  return cache_folder + name;
}

bool LoadSignatureDatabaseCached(FileAccess& fa, const std::string& path, const std::string& cache_path,
                                 SignatureTable* table) {
  FileIdentity before;
  if (cache_path.empty() || !fa.fs()->Identify(path, &before) || !before.trusted_times) {
    return LoadSignatureDatabase(fa, path, table);
  }
  const uint64_t source = SourceIdentity(path, before);
  std::string_view bytes;
  if (std::shared_ptr<const void> mapped = MapHostFile(cache_path, &bytes)) {
    if (ReadCompiled(bytes, source, std::move(mapped), table)) return true;
  }
  if (!LoadSignatureDatabase(fa, path, table)) return false;
  // Kept only when what was read is the state identified.
  FileIdentity after;
  if (Settled(before) && fa.fs()->Identify(path, &after) && SameState(before, after) &&
      MakeHostFolders(cache_path.substr(0, cache_path.rfind('/')), 0700)) {
    ReplaceHostFile(cache_path, {}, CompileSignatureTable(*table, source), 0600);
  }
  return true;
}

}  // namespace zefo
