/*
 * Exercises the cache file format and its reader and writer. A header must survive encoding and
 * decoding, and every cut-short or altered header is refused. A written file is read back only
 * with its own key, only when whole and only while others cannot write it. A changed included file
 * makes it stale. Each test works in a fresh folder under /tmp that SetUp makes and TearDown
 * removes.
 */
#include "knowledge/yara/yara_cache.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include <gtest/gtest.h>

namespace zefo {
namespace {

class YaraCacheTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/zefo-yara-cache-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    dir_ = tmpl;
  }
  // Removes the whole folder through the shell, quoted; mkdtemp only puts letters and digits in
  // place of the Xs.
  void TearDown() override { std::system(("rm -rf '" + dir_ + "'").c_str()); }
  // Truncates and rewrites the file; an existing file keeps its mode.
  void Write(const std::string& path, const std::string& bytes) { std::ofstream(path, std::ios::binary) << bytes; }
  std::string Read(const std::string& path) {
    std::ifstream in(path, std::ios::binary);
    return std::string(std::istreambuf_iterator<char>(in), {});
  }
  std::string dir_;
};

// Two identical include entries, so decoding has to step past one whole entry to reach the second.
YaraCacheHeader SampleHeader() {
  YaraCacheHeader h;
  // Eight distinct bytes, so a byte-order mistake in the key field would show.
  h.key = 0x1122334455667788ULL;
  h.payload_size = 3;
  h.payload_checksum = 99;
  DatabaseFile f;
  f.path = "/rules/common.yar";
  f.device = 1, f.inode = 2, f.size = 3, f.modified_ns = 4;
  h.includes = {f, f};
  return h;
}

TEST_F(YaraCacheTest, HeaderRoundTripsAndEveryShortenedHeaderIsRefused) {
  const std::string bytes = EncodeYaraCacheHeader(SampleHeader());
  YaraCacheHeader got;
  size_t size = 0;
  // Bytes after the header are allowed and are not counted in *header_size.
  ASSERT_TRUE(DecodeYaraCacheHeader(bytes + "abc", &got, &size));
  EXPECT_EQ(size, bytes.size());
  EXPECT_EQ(got.key, SampleHeader().key);
  ASSERT_EQ(got.includes.size(), 2u);
  EXPECT_EQ(got.includes[1].path, "/rules/common.yar");
  EXPECT_EQ(got.includes[1].modified_ns, 4);
  // Every proper prefix, the empty one included, must be refused.
  for (size_t n = 0; n < bytes.size(); ++n) {
    EXPECT_FALSE(DecodeYaraCacheHeader(bytes.substr(0, n), &got, &size)) << n;
  }
}

TEST_F(YaraCacheTest, ForeignOrOtherRevisionHeadersAreRefused) {
  const std::string good = EncodeYaraCacheHeader(SampleHeader());
  struct Case {
    const char* what;
    size_t offset;
    char byte;
  } cases[] = {{"magic", 0, 'X'}, {"revision", 8, 9}, {"size", 12, 1}, {"include count", 40, 7}, {"path length", 44, 0}};
  for (const Case& c : cases) {
    std::string bad = good;
    bad[c.offset] = c.byte;
    YaraCacheHeader got;
    size_t size;
    EXPECT_FALSE(DecodeYaraCacheHeader(bad, &got, &size)) << c.what;
  }
}

TEST_F(YaraCacheTest, WrittenFileIsReadBackOnlyWithItsKeyAndWhole) {
  // Two folder levels are missing, so WriteYaraCache must create both; the first is checked for
  // mode 0700.
  const std::string path = dir_ + "/sub/folder/set.rules";
  YaraCacheHeader h;
  h.key = 7;
  ASSERT_TRUE(WriteYaraCache(path, h, "compiled bytes"));
  std::string payload;
  ASSERT_TRUE(ReadYaraCache(path, 7, &payload));
  EXPECT_EQ(payload, "compiled bytes");
  // The same file under another key is refused.
  EXPECT_FALSE(ReadYaraCache(path, 8, &payload));
  struct stat st;
  ASSERT_EQ(stat((dir_ + "/sub").c_str(), &st), 0);
  EXPECT_EQ(st.st_mode & 0777, 0700u);

  const std::string whole = Read(path);
  // Drops the last payload byte.
  Write(path, whole.substr(0, whole.size() - 1));
  EXPECT_FALSE(ReadYaraCache(path, 7, &payload)) << "truncated";
  std::string flipped = whole;
  // Flips one bit of the last payload byte: the sizes still agree but the checksum does not.
  flipped.back() ^= 1;
  Write(path, flipped);
  EXPECT_FALSE(ReadYaraCache(path, 7, &payload)) << "damaged";
  // The exact bytes are readable again, so the refusals above came from the content alone.
  Write(path, whole);
  ASSERT_TRUE(ReadYaraCache(path, 7, &payload));
  // Sets the group and other write bits.
  chmod(path.c_str(), 0666);
  EXPECT_FALSE(ReadYaraCache(path, 7, &payload)) << "writable by others";
}

TEST_F(YaraCacheTest, AChangedIncludedFileMakesTheCacheStale) {
  const std::string included = dir_ + "/common.yar";
  // 26 bytes now and 27 after the rewrite below, so the size differs even when the modification
  // time does not.
  Write(included, "rule a { condition: true }");
  YaraCacheHeader h;
  h.key = 1;
  DatabaseFile f;
  // The include's identity, as a compile would have recorded it.
  ASSERT_TRUE(IdentifyDatabaseFile(included, &f));
  h.includes.push_back(f);
  const std::string path = dir_ + "/set.rules";
  ASSERT_TRUE(WriteYaraCache(path, h, "x"));
  std::string payload;
  EXPECT_TRUE(ReadYaraCache(path, 1, &payload));
  Write(included, "rule a { condition: false }");
  EXPECT_FALSE(ReadYaraCache(path, 1, &payload));
}

}  // namespace
}  // namespace zefo
