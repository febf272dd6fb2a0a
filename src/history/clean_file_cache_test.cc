#include "history/clean_file_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <fstream>
#include <iterator>

#include <gtest/gtest.h>

namespace zefo {
namespace {

constexpr uint32_t kToday = 20000;

class CleanFileCacheTest : public ::testing::Test {
 protected:
  CleanFileCacheTest() {
    char dir[] = "/tmp/zefo-cache-XXXXXX";
    folder_ = mkdtemp(dir);
    path_ = folder_ + "/deep/clean-files.cache";
  }
  ~CleanFileCacheTest() override { std::system(("rm -rf '" + folder_ + "'").c_str()); }

  std::string Bytes() const {
    std::ifstream in(path_, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  void PutBytes(const std::string& b) const { std::ofstream(path_, std::ios::binary) << b; }

  std::string folder_, path_;
};

TEST_F(CleanFileCacheTest, RemembersAcrossProgramsAtTwentyBytesAFact) {
  {
    CleanFileCache cache(path_, kToday);
    EXPECT_FALSE(cache.KnownClean("a"));
    cache.RememberClean("a");
    cache.RememberClean("b");
    cache.RememberClean("a");  // the same file twice in one scan
    ASSERT_TRUE(cache.Save());
  }
  EXPECT_EQ(Bytes().size(), 40u + 2 * 20);
  struct stat st;
  ASSERT_EQ(stat(path_.c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0600u);
  CleanFileCache again(path_, kToday);
  EXPECT_TRUE(again.KnownClean("a"));
  EXPECT_TRUE(again.KnownClean("b"));
  EXPECT_FALSE(again.KnownClean("c"));
  EXPECT_FALSE(again.KnownClean(std::string("a\0", 2)));
}

TEST_F(CleanFileCacheTest, FindsEachOfManyFactsAndNoOther) {
  // Enough facts that a lookup's first guess is seldom the entry itself.
  for (const int n : {1, 2, 3, 50, 5000}) {
    std::remove(path_.c_str());
    {
      CleanFileCache cache(path_, kToday);
      EXPECT_TRUE(cache.Empty());
      for (int i = 0; i < n; ++i) cache.RememberClean("fact " + std::to_string(i));
      EXPECT_TRUE(cache.Empty());  // learned, not loaded
      ASSERT_TRUE(cache.Save());
      EXPECT_FALSE(cache.Empty());
    }
    CleanFileCache cache(path_, kToday);
    ASSERT_EQ(cache.size(), static_cast<size_t>(n));
    int known = 0, strangers = 0;
    for (int i = 0; i < n; ++i) known += cache.KnownClean("fact " + std::to_string(i));
    for (int i = 0; i < n; ++i) strangers += cache.KnownClean("other " + std::to_string(i));
    EXPECT_EQ(known, n) << n;
    EXPECT_EQ(strangers, 0) << n;
  }
}

TEST_F(CleanFileCacheTest, NothingLearnedWritesNothing) {
  CleanFileCache cache(path_, kToday);
  EXPECT_FALSE(cache.KnownClean("a"));
  EXPECT_TRUE(cache.Save());
  EXPECT_NE(access(path_.c_str(), F_OK), 0);
}

TEST_F(CleanFileCacheTest, TwoProgramsSavingKeepWhatBothLearned) {
  {
    CleanFileCache first(path_, kToday);
    first.RememberClean("old");
    ASSERT_TRUE(first.Save());
  }
  CleanFileCache a(path_, kToday), b(path_, kToday);
  a.RememberClean("from a");
  b.RememberClean("from b");
  ASSERT_TRUE(a.Save());
  ASSERT_TRUE(b.Save());
  CleanFileCache c(path_, kToday);
  EXPECT_TRUE(c.KnownClean("old"));
  EXPECT_TRUE(c.KnownClean("from a"));
  EXPECT_TRUE(c.KnownClean("from b"));
  // A program keeps what it saved for its next scan.
  EXPECT_TRUE(a.KnownClean("from a"));
}

TEST_F(CleanFileCacheTest, DamagedFilesAreAnEmptyCacheRebuiltOnSave) {
  {
    CleanFileCache cache(path_, kToday);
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
    CleanFileCache cache(path_, kToday);
    EXPECT_FALSE(cache.KnownClean("a"));
    EXPECT_EQ(cache.size(), 0u);
    cache.RememberClean("c");
    ASSERT_TRUE(cache.Save());
    EXPECT_TRUE(CleanFileCache(path_, kToday).KnownClean("c"));
  }
}

TEST_F(CleanFileCacheTest, FactsUnusedForTheirTimeAreDropped) {
  {
    CleanFileCache cache(path_, kToday);
    cache.RememberClean("used");
    cache.RememberClean("unused");
    ASSERT_TRUE(cache.Save());
  }
  {
    CleanFileCache later(path_, kToday + CleanFileCache::kKeepDays);
    EXPECT_TRUE(later.KnownClean("used"));
    later.RememberClean("new");
    ASSERT_TRUE(later.Save());
  }
  {
    // Dropping is done as a program saves: "unused" is now one day past its time.
    CleanFileCache next(path_, kToday + CleanFileCache::kKeepDays + 1);
    next.RememberClean("newer");
    ASSERT_TRUE(next.Save());
  }
  CleanFileCache last(path_, kToday + CleanFileCache::kKeepDays + 1);
  EXPECT_TRUE(last.KnownClean("used"));
  EXPECT_TRUE(last.KnownClean("new"));
  EXPECT_FALSE(last.KnownClean("unused"));
}

TEST_F(CleanFileCacheTest, AnUnwritableFolderKeepsWhatWasLearned) {
  const std::string blocked = folder_ + "/blocked";
  std::ofstream(blocked) << "a file where the folder should be";
  CleanFileCache cache(blocked + "/clean-files.cache", kToday);
  cache.RememberClean("a");
  EXPECT_FALSE(cache.Save());
  unlink(blocked.c_str());
  EXPECT_TRUE(cache.Save());
  EXPECT_TRUE(CleanFileCache(blocked + "/clean-files.cache", kToday).KnownClean("a"));
}

}  // namespace
}  // namespace zefo
