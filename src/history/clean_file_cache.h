// The clean-file cache on disk, shared by the programs of one user (the command line, the
// desktop program). Each fact of a file found clean is kept as a 128-bit digest under the
// file's secret key, with the day it was last used: 20 bytes a file, sorted, so that a
// lookup is a binary search. Each program loads the file once and Save merges what it
// learned and used with what others saved meanwhile. A missing, damaged or foreign file is
// an empty cache with a new key, written afresh by the next save; nothing is ever said
// about it, as the cache only saves time. The file is reached through the platform's file
// system and saves take turns by its lock file (the cache's path and ".lock").
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <shared_mutex>
#include <string>
#include <string_view>
#include <vector>

#include "core/sip_hash.h"
#include "detection/verdict_cache.h"
#include "platform/clock.h"
#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace zefo {

class CleanFileCache : public VerdictCache {
 public:
  // Facts unused this many days are dropped, and no more than kMaxEntries are kept (those
  // used least recently go first).
  static constexpr uint32_t kKeepDays = 45;
  static constexpr size_t kMaxEntries = 4000000;
  // A save waits this long for another program's save to end, then gives up.
  static constexpr int kSaveLockWaitMs = 10000;

  // Loads the cache at path (a path of fs; its saves lock through locks); `today` (days since
  // 1970) marks what this program uses.
  CleanFileCache(FileSystem* fs, FileLocks* locks, std::string path, uint32_t today);

  bool KnownClean(std::string_view fact) override;
  void RememberClean(std::string_view fact) override;
  bool Empty() override;  // nothing loaded (what was learned since is not looked up before a save)

  // Writes the merged cache (its folder made when missing, private to the user) when this
  // program learned or used anything since it loaded or last saved: a new file, private to
  // the user, renamed over the old one, so that the old one stays whole when any step fails.
  // False when it could not be written or the lock stayed held by another saver; what was
  // learned is then kept for the next try.
  bool Save();

  size_t size() const;  // facts known, not counting those learned since the last save
  uint64_t hits() const { return hits_.load(std::memory_order_relaxed); }  // facts found known

 private:
  // A digest as its two little-endian words, compared as numbers.
  struct Key {
    uint64_t low, high;
    auto operator<=>(const Key&) const = default;
  };
  struct Entry {
    Key digest;
    uint32_t day;
  };
  static Key KeyOf(const Digest128& d);
  // Position of the first entry not less than d (entries_.size() when none); under mu_.
  size_t Find(const Key& d) const;
  // The entries of the file at path_ and its key; false when it is missing or damaged.
  bool Read(std::vector<Entry>* entries, SipKey* key) const;
  bool Write(const std::vector<Entry>& entries, const SipKey& key) const;

  FileSystem* const fs_;
  FileLocks* const locks_;
  const std::string path_;
  const uint32_t today_;
  mutable std::shared_mutex mu_;  // entries_, used_ and key_: shared to look up, whole to save
  SipKey key_;
  std::vector<Entry> entries_;  // sorted by digest
  std::vector<std::atomic<uint8_t>> used_;  // parallel to entries_: looked up since the last save
  std::atomic<uint64_t> hits_{0};
  std::mutex learned_mu_;
  std::vector<Key> learned_;  // under key_
};

// $XDG_CACHE_HOME/zefo/clean-files.cache, else ~/.cache/zefo/clean-files.cache (a host path).
std::string UserCleanFileCachePath();
// The cache at a host path as fs shows it on the machine (its Z: drive), saving under locks;
// none when the machine shows no such path.
std::unique_ptr<CleanFileCache> OpenCleanFileCache(FileSystem* fs, FileLocks* locks, const std::string& host_path,
                                                   uint32_t today);
// Today in days since 1970 (UTC) by the clock.
uint32_t DayNumber(Clock* clock = SystemClock());

}  // namespace zefo
