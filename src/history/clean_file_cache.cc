#include "history/clean_file_cache.h"

#include <algorithm>
#include <cstring>
#include <random>

#include "core/file_helpers.h"
#include "platform/linux/app_folder.h"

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

// The system's source of random bytes (the kernel's on Linux).
SipKey NewKey() {
  std::random_device random;
  SipKey key{};
  for (size_t i = 0; i < key.size(); i += 4) Put32(random(), key.data() + i);
  return key;
}

bool WriteAll(File& file, int64_t offset, const void* p, size_t n) {
  return file.WriteAt(offset, p, static_cast<int64_t>(n)) == static_cast<int64_t>(n);
}

}  // namespace

CleanFileCache::CleanFileCache(FileSystem* fs, FileLocks* locks, std::string path, uint32_t today)
    : fs_(fs), locks_(locks), path_(std::move(path)), today_(today) {
  if (!Read(&entries_, &key_)) {
    entries_.clear();
    key_ = NewKey();
  }
  used_ = std::vector<std::atomic<uint8_t>>(entries_.size());
}

bool CleanFileCache::Read(std::vector<Entry>* entries, SipKey* key) const {
  std::unique_ptr<File> file;
  if (!fs_->OpenFile(path_, Access::kRead, Disposition::kOpenExisting, &file).ok()) return false;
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
  // The new file is private before anything is written into it.
  std::random_device random;
  std::string temp;
  std::unique_ptr<File> file;
  for (int attempt = 0; attempt < 8 && !file; ++attempt) {
    temp = path_ + ".new-" + std::to_string(random());
    const Status s = fs_->OpenFile(temp, Access::kWrite, Disposition::kCreateNew, &file);
    if (!s.ok() && s.code() != Status::Code::kAlreadyExists) return false;
  }
  if (!file) return false;
  bool ok = fs_->MakePrivate(temp) && WriteAll(*file, 0, header, kHeaderBytes) &&
            WriteAll(*file, kHeaderBytes, body.data(), body.size());
  file.reset();
  ok = ok && fs_->MoveFile(temp, path_);
  if (!ok) fs_->DeleteFile(temp);
  return ok;
}

size_t CleanFileCache::Find(const Key& d) const {
  // Digests are evenly spread: the entry is looked for first where its low word says it would
  // be, then in steps that double from there until it is fenced in, then by halves.
  const size_t n = entries_.size();
  if (n == 0) return 0;
  const auto less = [this, &d](size_t i) { return entries_[i].digest < d; };
  const size_t guess = std::min(n - 1, static_cast<size_t>((static_cast<unsigned __int128>(d.low) * n) >> 64));
  size_t lo, hi;  // every entry below lo is less than d, none from hi on
  if (less(guess)) {
    lo = guess + 1, hi = lo;
    for (size_t step = 1; hi < n && less(hi); step *= 2) lo = hi + 1, hi = lo + step;
    hi = std::min(hi, n);
  } else {
    hi = guess, lo = guess;
    for (size_t step = 1; lo > 0 && !less(lo - 1); step *= 2) hi = lo - 1, lo = hi > step ? hi - step : 0;
  }
  const auto it = std::lower_bound(entries_.begin() + static_cast<std::ptrdiff_t>(lo),
                                   entries_.begin() + static_cast<std::ptrdiff_t>(hi), d,
                                   [](const Entry& e, const Key& x) { return e.digest < x; });
  return static_cast<size_t>(it - entries_.begin());
}

CleanFileCache::Key CleanFileCache::KeyOf(const Digest128& d) { return {Get64(d.data()), Get64(d.data() + 8)}; }

bool CleanFileCache::KnownClean(std::string_view fact) {
  std::shared_lock lock(mu_);
  const Key d = KeyOf(SipHash128(key_, fact));
  const size_t at = Find(d);
  if (at == entries_.size() || entries_[at].digest != d) return false;
  used_[at].store(1, std::memory_order_relaxed);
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

  CreateFolders(*fs_, path_.substr(0, path_.rfind('\\')), true);
  // One saver at a time, so that what another program saved since this one loaded is kept. A
  // lock file that cannot be made leaves the save unlocked; a lock still held by another
  // saver at the deadline leaves it for the next try.
  std::unique_ptr<FileLock> held;
  if (locks_->Lock(path_ + ".lock", kSaveLockWaitMs, &held).code() == Status::Code::kAlreadyExists) {
    std::lock_guard l(learned_mu_);
    learned_.insert(learned_.end(), learned.begin(), learned.end());
    return false;
  }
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
  held.reset();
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

std::unique_ptr<CleanFileCache> OpenCleanFileCache(FileSystem* fs, FileLocks* locks, const std::string& host_path,
                                                   uint32_t today) {
  const std::string path = fs->ToMachinePath(host_path);
  if (path.empty()) return nullptr;
  return std::make_unique<CleanFileCache>(fs, locks, path, today);
}

uint32_t DayNumber(Clock* clock) { return UnixDayOf(clock->NowUnixMs()); }

}  // namespace zefo
