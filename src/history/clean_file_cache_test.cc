/*
 * Tests the clean-file cache on a throw-away machine whose saves lock with flock, and on the fake
 * platform, where a step can be made to fail and a lock held. Most tests make one cache object per
 * "program" on the same path, save, then load a fresh object to see what reached the file. Raw
 * bytes are read and written directly on the host to check the format and plant damaged files.
 */
#include "history/clean_file_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

#include "platform/fake/fake_file_locks.h"
#include "platform/fake/fake_file_system.h"
#include "platform/forwarding_file_system.h"
#include "platform/linux/linux_file_locks.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

// Later days are written as offsets from this one to age facts past kKeepDays.
constexpr uint32_t kToday = 20000;

// The cache on a throw-away machine: its file at C:\deep (host_ on the host), saves locking
// with flock.
class CleanFileCacheTest : public ::testing::Test {
 protected:
  // fs_ and locks_ point into machine_ and linux_locks_, which are declared first and so already
  // built. The deep folder does not exist yet, so the first save has to create it.
  CleanFileCacheTest()
      : fs_(&machine_.fs()), locks_(&linux_locks_), folder_(machine_.drive_c()),
        host_(folder_ + "/deep/clean-files.cache") {}

  // Reads the file straight from the host, without the machine. A missing file gives an empty
  // string.
  std::string Bytes() const {
    std::ifstream in(host_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PutBytes(const std::string& b) const { std::ofstream(host_, std::ios::binary) << b; }

  TempMachine machine_;
  LinuxFileLocks linux_locks_{&machine_.fs()};
  FileSystem* const fs_;
  FileLocks* const locks_;
  const std::string folder_, host_;
  const std::string path_ = "C:\\deep\\clean-files.cache";
};

// "a" learned twice is written once, so the file is the 40-byte header plus two 20-byte entries.
// "a\0" misses, which shows that the fact's full length is hashed.
TEST_F(CleanFileCacheTest, RemembersAcrossProgramsAtTwentyBytesAFact) {
  {
    CleanFileCache cache(fs_, locks_, path_, kToday);
    EXPECT_FALSE(cache.KnownClean("a"));
    cache.RememberClean("a");
    cache.RememberClean("b");
    cache.RememberClean("a");  // the same file twice in one scan
    ASSERT_TRUE(cache.Save());
  }
  EXPECT_EQ(Bytes().size(), 40u + 2 * 20);
  struct stat st;
  ASSERT_EQ(stat(host_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CleanFileCache again(fs_, locks_, path_, kToday);
  EXPECT_TRUE(again.KnownClean("a"));
  EXPECT_TRUE(again.KnownClean("b"));
  EXPECT_FALSE(again.KnownClean("c"));
  EXPECT_FALSE(again.KnownClean(std::string("a\0", 2)));
}

// Sizes from 1 up to 5000 exercise the lookup's first guess and its widening search. The host file
// is removed each round so every round starts empty.
TEST_F(CleanFileCacheTest, FindsEachOfManyFactsAndNoOther) {
  // Enough facts that a lookup's first guess is seldom the entry itself.
  for (const int n : {1, 2, 3, 50, 5000}) {
    std::remove(host_.c_str());
    {
      CleanFileCache cache(fs_, locks_, path_, kToday);
      EXPECT_TRUE(cache.Empty());
      for (int i = 0; i < n; ++i) cache.RememberClean("fact " + std::to_string(i));
      EXPECT_TRUE(cache.Empty());  // learned, not loaded
      ASSERT_TRUE(cache.Save());
      EXPECT_FALSE(cache.Empty());
    }
    CleanFileCache cache(fs_, locks_, path_, kToday);
    ASSERT_EQ(cache.size(), static_cast<size_t>(n));
    int known = 0, strangers = 0;
    for (int i = 0; i < n; ++i) known += cache.KnownClean("fact " + std::to_string(i));
    for (int i = 0; i < n; ++i) strangers += cache.KnownClean("other " + std::to_string(i));
    EXPECT_EQ(known, n) << n;
    EXPECT_EQ(strangers, 0) << n;
  }
}

// Nothing learned and nothing used since loading, so Save succeeds without creating the file.
TEST_F(CleanFileCacheTest, NothingLearnedWritesNothing) {
  CleanFileCache cache(fs_, locks_, path_, kToday);
  EXPECT_FALSE(cache.KnownClean("a"));
  EXPECT_TRUE(cache.Save());
  EXPECT_NE(access(host_.c_str(), F_OK), 0);
}

// a and b both loaded "old". b saves after a, reads a's file under the same key and merges, so all
// three survive.
TEST_F(CleanFileCacheTest, TwoProgramsSavingKeepWhatBothLearned) {
  {
    CleanFileCache first(fs_, locks_, path_, kToday);
    first.RememberClean("old");
    ASSERT_TRUE(first.Save());
  }
  CleanFileCache a(fs_, locks_, path_, kToday), b(fs_, locks_, path_, kToday);
  a.RememberClean("from a");
  b.RememberClean("from b");
  ASSERT_TRUE(a.Save());
  ASSERT_TRUE(b.Save());
  CleanFileCache c(fs_, locks_, path_, kToday);
  EXPECT_TRUE(c.KnownClean("old"));
  EXPECT_TRUE(c.KnownClean("from a"));
  EXPECT_TRUE(c.KnownClean("from b"));
  // A program keeps what it saved for its next scan.
  EXPECT_TRUE(a.KnownClean("from a"));
}

// Corruptions planted before each load: empty, shorter than the header, one byte short, a flipped
// bit inside the entries (byte 45), an entry count of 3 for two entries, the two entries swapped,
// a wrong magic, and the right magic followed by 0xff bytes. Each load must be an empty cache that
// a save then rewrites.
TEST_F(CleanFileCacheTest, DamagedFilesAreAnEmptyCacheRebuiltOnSave) {
  {
    CleanFileCache cache(fs_, locks_, path_, kToday);
    cache.RememberClean("a");
    cache.RememberClean("b");
    ASSERT_TRUE(cache.Save());
  }
  const std::string good = Bytes();
  std::string flipped = good;
  flipped[45] ^= 1;
  std::string count = good;
  count[12] = 3;  // more entries than the file holds
  std::string unsorted = good;
  std::swap_ranges(unsorted.begin() + 40, unsorted.begin() + 60, unsorted.begin() + 60);
  for (const std::string& bad : {std::string(), good.substr(0, 39), good.substr(0, good.size() - 1), flipped, count,
                                 unsorted, std::string(1000, 'Z'), "ZEFOCLNC" + std::string(100, '\xff')}) {
    PutBytes(bad);
    CleanFileCache cache(fs_, locks_, path_, kToday);
    EXPECT_FALSE(cache.KnownClean("a"));
    EXPECT_EQ(cache.size(), 0u);
    cache.RememberClean("c");
    ASSERT_TRUE(cache.Save());
    EXPECT_TRUE(CleanFileCache(fs_, locks_, path_, kToday).KnownClean("c"));
  }
}

// Worked days: both facts are saved on day 20000. On day 20045 "used" is looked up and moves to
// 20045, and "unused" survives because 20000 + 45 is not below 20045. On day 20046, 20000 + 45 <
// 20046 drops it, while 20045 + 45 keeps "used".
TEST_F(CleanFileCacheTest, FactsUnusedForTheirTimeAreDropped) {
  {
    CleanFileCache cache(fs_, locks_, path_, kToday);
    cache.RememberClean("used");
    cache.RememberClean("unused");
    ASSERT_TRUE(cache.Save());
  }
  {
    CleanFileCache later(fs_, locks_, path_, kToday + CleanFileCache::kKeepDays);
    EXPECT_TRUE(later.KnownClean("used"));
    later.RememberClean("new");
    ASSERT_TRUE(later.Save());
  }
  {
    // Dropping is done as a program saves: "unused" is now one day past its time.
    CleanFileCache next(fs_, locks_, path_, kToday + CleanFileCache::kKeepDays + 1);
    next.RememberClean("newer");
    ASSERT_TRUE(next.Save());
  }
  CleanFileCache last(fs_, locks_, path_, kToday + CleanFileCache::kKeepDays + 1);
  EXPECT_TRUE(last.KnownClean("used"));
  EXPECT_TRUE(last.KnownClean("new"));
  EXPECT_FALSE(last.KnownClean("unused"));
}

// A regular file stands where the folder should be, so the save fails and keeps "a". Once it is
// removed, the retry writes "a".
TEST_F(CleanFileCacheTest, AnUnwritableFolderKeepsWhatWasLearned) {
  const std::string blocked = folder_ + "/blocked";
  std::ofstream(blocked) << "a file where the folder should be";
  CleanFileCache cache(fs_, locks_, "C:\\blocked\\clean-files.cache", kToday);
  cache.RememberClean("a");
  EXPECT_FALSE(cache.Save());
  unlink(blocked.c_str());
  EXPECT_TRUE(cache.Save());
  EXPECT_TRUE(CleanFileCache(fs_, locks_, "C:\\blocked\\clean-files.cache", kToday).KnownClean("a"));
}

TEST_F(CleanFileCacheTest, TheUsersCacheIsReachedThroughTheMachine) {
  // A host path the machine shows (its Z: drive) is the cache's; one it does not show is none.
  std::unique_ptr<CleanFileCache> cache = OpenCleanFileCache(fs_, locks_, host_, kToday);
  ASSERT_TRUE(cache);
  cache->RememberClean("a");
  ASSERT_TRUE(cache->Save());
  EXPECT_EQ(Bytes().size(), 40u + 20);
  EXPECT_TRUE(CleanFileCache(fs_, locks_, path_, kToday).KnownClean("a"));
  // With every host path mapped to an empty string, OpenCleanFileCache gives no cache.
  class NoHostPaths : public ForwardingFileSystem {
   public:
    using ForwardingFileSystem::ForwardingFileSystem;
    std::string ToMachinePath(const std::string&) override { return ""; }
  } no_host(fs_);
  EXPECT_FALSE(OpenCleanFileCache(&no_host, locks_, host_, kToday));
}

// The cache over the fake platform, where a step can be made to fail and a lock be held.
class CleanFileCacheFakeTest : public ::testing::Test {
 protected:
  std::string Bytes() {
    std::string b;
    fs_.GetFile(path_, &b);
    return b;
  }
  std::vector<std::string> CacheFolder() {
    std::vector<FindData> entries;
    fs_.ListFolder("C:\\cache", &entries);
    std::vector<std::string> names;
    for (const FindData& e : entries) names.push_back(e.name);
    return names;
  }

  FakeFileSystem fs_;
  FakeFileLocks locks_;
  const std::string path_ = "C:\\cache\\clean-files.cache";
};

// Only the rename onto path_ fails. The old file must stay as it was, the temporary file must be
// deleted and the lock released, and the retry must still write "b".
TEST_F(CleanFileCacheFakeTest, AFailedRenameKeepsTheOldFileAndWhatWasLearned) {
  {
    CleanFileCache first(&fs_, &locks_, path_, kToday);
    first.RememberClean("a");
    ASSERT_TRUE(first.Save());
  }
  const std::string old = Bytes();
  CleanFileCache cache(&fs_, &locks_, path_, kToday);
  cache.RememberClean("b");
  fs_.fail_hook = [this](const std::string& op, const std::string& path) { return op == "move" && path == path_; };
  EXPECT_FALSE(cache.Save());
  EXPECT_EQ(Bytes(), old);
  EXPECT_EQ(CacheFolder(), std::vector<std::string>{"clean-files.cache"});  // no new file left beside it
  EXPECT_FALSE(locks_.held(path_ + ".lock"));
  fs_.fail_hook = nullptr;
  EXPECT_TRUE(cache.Save());
  CleanFileCache after(&fs_, &locks_, path_, kToday);
  EXPECT_TRUE(after.KnownClean("a"));
  EXPECT_TRUE(after.KnownClean("b"));
}

// other takes the lock first, so b's first save times out and writes nothing. On b's second wait
// the hook releases the lock and saves a, so b reads the file only after a's save and keeps "from
// a".
TEST_F(CleanFileCacheFakeTest, ASaveWaitsItsTurnAtTheLockAndMergesWhatTheHolderSaved) {
  {
    CleanFileCache first(&fs_, &locks_, path_, kToday);
    first.RememberClean("old");
    ASSERT_TRUE(first.Save());
  }
  CleanFileCache a(&fs_, &locks_, path_, kToday), b(&fs_, &locks_, path_, kToday);
  a.RememberClean("from a");
  b.RememberClean("from b");
  std::unique_ptr<FileLock> other;
  ASSERT_TRUE(locks_.Lock(path_ + ".lock", 0, &other).ok());
  // Still held at the deadline: nothing is written, and what was learned waits.
  const std::string before = Bytes();
  EXPECT_FALSE(b.Save());
  EXPECT_EQ(Bytes(), before);
  // The holder saves and lets go while b waits: b reads the file only once it holds the lock.
  locks_.while_held = [&](const std::string&, int timeout_ms) {
    EXPECT_EQ(timeout_ms, CleanFileCache::kSaveLockWaitMs);
    other.reset();
    EXPECT_TRUE(a.Save());
  };
  EXPECT_TRUE(b.Save());
  EXPECT_EQ(locks_.waits(), 2);
  CleanFileCache c(&fs_, &locks_, path_, kToday);
  EXPECT_TRUE(c.KnownClean("old"));
  EXPECT_TRUE(c.KnownClean("from a"));
  EXPECT_TRUE(c.KnownClean("from b"));
}

}  // namespace
}  // namespace zefo
