#include "history/clean_file_cache.h"

#include <fcntl.h>
#include <sys/file.h>
#include <sys/random.h>
#include <unistd.h>

#include <algorithm>
#include <cstring>

#include "platform/linux/app_folder.h"
#include "platform/linux/linux_file.h"

namespace zefo {
namespace {

// The file: an 8-byte magic, the format version and the entry count (32 bits each), the
// 16-byte key, a 64-bit keyed checksum of the entries, then the entries (the digest's low
// and high 64-bit words, the 32-bit day) in the order of their digests' (low, high), all
// numbers little-endian.
constexpr char kMagic[8] = {'Z', 'E', 'F', 'O', 'C', 'L', 'N', 'C'};
constexpr uint32_t kFormatVersion = 2;
constexpr size_t kHeaderBytes = 40, kEntryBytes = 20;

void Put32(uint32_t v, uint8_t* p) {
  for (int i = 0; i < 4; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
void Put64(uint64_t v, uint8_t* p) {
  for (int i = 0; i < 8; ++i) p[i] = static_cast<uint8_t>(v >> (8 * i));
}
uint32_t Get32(const uint8_t* p) { return p[0] | p[1] << 8 | p[2] << 16 | static_cast<uint32_t>(p[3]) << 24; }
uint64_t Get64(const uint8_t* p) { return Get32(p) | static_cast<uint64_t>(Get32(p + 4)) << 32; }

SipKey NewKey() {
  SipKey key{};
  size_t got = 0;
  while (got < key.size()) {
    const ssize_t n = getrandom(key.data() + got, key.size() - got, 0);
    if (n > 0) got += static_cast<size_t>(n);
  }
  return key;
}

bool WriteAll(int fd, const uint8_t* p, size_t n) {
  while (n > 0) {
    const ssize_t r = write(fd, p, n);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) return false;
    p += r, n -= static_cast<size_t>(r);
  }
  return true;
}

}  // namespace

CleanFileCache::CleanFileCache(std::string host_path, uint32_t today) : path_(std::move(host_path)), today_(today) {
  if (!Read(&entries_, &key_)) {
    entries_.clear();
    key_ = NewKey();
  }
  used_ = std::vector<std::atomic<uint8_t>>(entries_.size());
}

bool CleanFileCache::Read(std::vector<Entry>* entries, SipKey* key) const {
  std::unique_ptr<File> file;
  if (!OpenHostFile(path_, path_, O_RDONLY | O_NOFOLLOW, &file).ok()) return false;
  const int64_t size = file->Size();
  uint8_t header[kHeaderBytes];
  bool ok = size >= static_cast<int64_t>(kHeaderBytes) &&
            file->ReadAt(0, header, kHeaderBytes) == static_cast<int64_t>(kHeaderBytes) &&
            std::memcmp(header, kMagic, sizeof(kMagic)) == 0 && Get32(header + 8) == kFormatVersion;
  const uint64_t count = ok ? Get32(header + 12) : 0;
  ok = ok && count <= kMaxEntries && static_cast<uint64_t>(size) == kHeaderBytes + count * kEntryBytes;
  std::string body;
  if (ok) {
    body.resize(count * kEntryBytes);
    ok = file->ReadAt(kHeaderBytes, body.data(), static_cast<int64_t>(body.size())) ==
         static_cast<int64_t>(body.size());
  }
  if (!ok) return false;
  SipKey file_key;
  std::memcpy(file_key.data(), header + 16, file_key.size());
  if (SipHash64(file_key, body) != Get64(header + 32)) return false;
  std::vector<Entry> read(count);
  const auto* p = reinterpret_cast<const uint8_t*>(body.data());
  for (size_t i = 0; i < count; ++i, p += kEntryBytes) {
    read[i].digest = {Get64(p), Get64(p + 8)};
    read[i].day = Get32(p + 16);
    if (i > 0 && !(read[i - 1].digest < read[i].digest)) return false;  // sorted, no repeats
  }
  *entries = std::move(read);
  *key = file_key;
  return true;
}

bool CleanFileCache::Write(const std::vector<Entry>& entries, const SipKey& key) const {
  std::string body(entries.size() * kEntryBytes, '\0');
  auto* p = reinterpret_cast<uint8_t*>(body.data());
  for (const Entry& e : entries) {
    Put64(e.digest.low, p);
    Put64(e.digest.high, p + 8);
    Put32(e.day, p + 16);
    p += kEntryBytes;
  }
  uint8_t header[kHeaderBytes];
  std::memcpy(header, kMagic, sizeof(kMagic));
  Put32(kFormatVersion, header + 8);
  Put32(static_cast<uint32_t>(entries.size()), header + 12);
  std::memcpy(header + 16, key.data(), key.size());
  Put64(SipHash64(key, body), header + 32);
  // A new file under a name of its own, then renamed over the old one: readers see one or
  // the other whole.
  const std::string temp = path_ + ".new-" + std::to_string(getpid());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, header, kHeaderBytes) &&
                  WriteAll(fd, reinterpret_cast<const uint8_t*>(body.data()), body.size());
  if (close(fd) != 0 || !ok || rename(temp.c_str(), path_.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

CleanFileCache::Key CleanFileCache::KeyOf(const Digest128& d) { return {Get64(d.data()), Get64(d.data() + 8)}; }

bool CleanFileCache::KnownClean(std::string_view fact) {
  std::shared_lock lock(mu_);
  const Key d = KeyOf(SipHash128(key_, fact));
  const auto it = std::lower_bound(entries_.begin(), entries_.end(), d,
                                   [](const Entry& e, const Key& x) { return e.digest < x; });
  if (it == entries_.end() || it->digest != d) return false;
  used_[static_cast<size_t>(it - entries_.begin())].store(1, std::memory_order_relaxed);
  hits_.fetch_add(1, std::memory_order_relaxed);
  return true;
}

void CleanFileCache::RememberClean(std::string_view fact) {
  std::shared_lock lock(mu_);
  const Key d = KeyOf(SipHash128(key_, fact));
  std::lock_guard l(learned_mu_);
  learned_.push_back(d);
}

bool CleanFileCache::Empty() {
  std::shared_lock lock(mu_);
  return entries_.empty();
}

size_t CleanFileCache::size() const {
  std::shared_lock lock(mu_);
  return entries_.size();
}

bool CleanFileCache::Save() {
  std::unique_lock lock(mu_);
  std::vector<Key> learned;
  {
    std::lock_guard l(learned_mu_);
    learned.swap(learned_);
  }
  bool used_any = false;
  for (size_t i = 0; i < entries_.size() && !used_any; ++i) {
    used_any = used_[i].load(std::memory_order_relaxed) && entries_[i].day != today_;
  }
  if (learned.empty() && !used_any) return true;

  MakePrivateParentFolders(path_);
  // One saver at a time, so that what another program saved since this one loaded is kept.
  const int lock_fd = open((path_ + ".lock").c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW, 0600);
  if (lock_fd >= 0) flock(lock_fd, LOCK_EX);
  std::vector<Entry> merged;
  SipKey key = key_;
  const bool on_disk = Read(&merged, &key);
  if (!on_disk) {
    // Gone or damaged: what this program loaded is still good under its key.
    merged = entries_;
    key = key_;
  }
  if (key == key_) {
    // The days of what this program used; both lists are sorted.
    size_t j = 0;
    for (size_t i = 0; i < entries_.size(); ++i) {
      if (!used_[i].load(std::memory_order_relaxed)) continue;
      while (j < merged.size() && merged[j].digest < entries_[i].digest) ++j;
      if (j < merged.size() && merged[j].digest == entries_[i].digest) merged[j].day = today_;
      else merged.push_back({entries_[i].digest, today_});
    }
    for (const Key& d : learned) merged.push_back({d, today_});
  }  // else another program began the cache afresh: its file is kept, and what was learned
     // here is learned again by the next scan
  // Newest first, so that of repeated digests the newest day stays.
  std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) { return a.day > b.day; });
  std::erase_if(merged, [this](const Entry& e) { return e.day + kKeepDays < today_ || e.day > today_ + 1; });
  if (merged.size() > kMaxEntries) merged.resize(kMaxEntries);
  std::stable_sort(merged.begin(), merged.end(), [](const Entry& a, const Entry& b) { return a.digest < b.digest; });
  merged.erase(std::unique(merged.begin(), merged.end(),
                           [](const Entry& a, const Entry& b) { return a.digest == b.digest; }),
               merged.end());
  const bool ok = Write(merged, key);
  if (lock_fd >= 0) close(lock_fd);
  if (!ok) {
    std::lock_guard l(learned_mu_);
    learned_.insert(learned_.end(), learned.begin(), learned.end());
    return false;
  }
  entries_ = std::move(merged);
  key_ = key;
  used_ = std::vector<std::atomic<uint8_t>>(entries_.size());
  return true;
}

std::string UserCleanFileCachePath() { return XdgFolder("XDG_CACHE_HOME", ".cache") + "/zefo/clean-files.cache"; }

uint32_t DayNumber(Clock* clock) { return UnixDayOf(clock->NowUnixMs()); }

}  // namespace zefo
