/*
 * Exercises SignatureSet::Open over a folder of sources and a cache folder. The first open builds
 * an index, and later opens map it again until a source changes. A damaged index is rebuilt rather
 * than reported, two processes building at once leave one usable index, and a malformed line is
 * reported by file and line. SetUp gives each test its own temporary root with one body signature,
 * which inputs holding zefo-mark are expected to hit.
 */
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/wait.h>
#include <unistd.h>

#include <gtest/gtest.h>

#include <cstdlib>
#include <fstream>
#include <string>

#include "knowledge/signature_set.h"

namespace zefo::knowledge {
namespace {

class IndexTest : public ::testing::Test {
 protected:
  void SetUp() override {
    // mkdtemp replaces the six X characters and creates the folder, so no two tests share a root;
    // the cache folder is only named here, not made.
    char tmpl[] = "/tmp/zefo-index-XXXXXX";
    root_ = mkdtemp(tmpl);
    db_ = root_ + "/db";
    mkdir(db_.c_str(), 0755);
    Write(db_ + "/a.ndb", "Test.Body:0:*:7a65666f2d6d61726b\n");
    config_.sources = {db_};
    config_.cache_folder = root_ + "/cache";
  }
  void TearDown() override { std::system(("rm -rf '" + root_ + "'").c_str()); }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  std::vector<std::string> Names(const SignatureSet& set, const std::string& bytes) {
    MatchRequest r;
    r.bytes = bytes;
    r.all_match = true;
    return set.matcher().Match(r);
  }

  std::string root_, db_;
  SetConfig config_;
};

TEST_F(IndexTest, BuiltOnceThenMappedAndRebuiltWhenASourceChanges) {
  LoadError error;
  bool built = false;
  auto first = SignatureSet::Open(config_, &error, &built);
  ASSERT_TRUE(first) << error.Text();
  EXPECT_TRUE(built);
  EXPECT_EQ(Names(*first, "xx zefo-mark xx"), std::vector<std::string>{"Test.Body.UNOFFICIAL"});
  auto again = SignatureSet::Open(config_, &error, &built);
  ASSERT_TRUE(again);
  EXPECT_FALSE(built);
  EXPECT_EQ(again->identity(), first->identity());

  // Adding a file to the source folder counts as a change, so this open builds again.
  Write(db_ + "/b.hdb", "3ac1b0a5e6b1e2c6d5f0c54e3b6f4b8a:5:Test.Hash\n");
  auto changed = SignatureSet::Open(config_, &error, &built);
  ASSERT_TRUE(changed) << error.Text();
  EXPECT_TRUE(built);
  EXPECT_NE(changed->identity(), first->identity());
  // The set mapped before is untouched by the rebuild.
  EXPECT_EQ(Names(*first, "zefo-mark"), std::vector<std::string>{"Test.Body.UNOFFICIAL"});
}

TEST_F(IndexTest, DamagedIndexIsRebuiltSilently) {
  LoadError error;
  bool built = false;
  std::string path;
  {
    auto set = SignatureSet::Open(config_, &error, &built);
    ASSERT_TRUE(set);
    path = set->index_path();
  }
  struct stat st;
  ASSERT_EQ(stat(path.c_str(), &st), 0);
  // Each cut leaves a file shorter than its header describes: 10 bytes is already shorter than the
  // 48-byte header, and 0 leaves nothing. Every cut must end in a rebuild, not an error.
  for (const off_t cut : {off_t(st.st_size / 2), off_t(10), off_t(0)}) {
    ASSERT_EQ(truncate(path.c_str(), cut), 0);
    auto set = SignatureSet::Open(config_, &error, &built);
    ASSERT_TRUE(set) << error.Text();
    EXPECT_TRUE(built) << cut;
    EXPECT_EQ(Names(*set, "zefo-mark").size(), 1u);
  }
  // A flipped byte inside a checked section.
  {
    std::fstream f(path, std::ios::in | std::ios::out | std::ios::binary);
    f.seekp(60);
    f.put('\x5a');
  }
  auto set = SignatureSet::Open(config_, &error, &built);
  ASSERT_TRUE(set);
  EXPECT_TRUE(built);
}

TEST_F(IndexTest, TwoBuildersAtOnceLeaveOneGoodIndex) {
  std::string big;
  // 100000 + i keeps every suffix at six digits, so each hex string has an even length: i = 0
  // gives 7a65666f100000. So many lines also make each build longer, widening the time the two
  // children overlap.
  for (int i = 0; i < 20000; ++i) big += "Bulk." + std::to_string(i) + ":0:*:" + "7a65666f" + std::to_string(100000 + i) + "\n";
  Write(db_ + "/bulk.ndb", big);
  pid_t kids[2];
  for (pid_t& k : kids) {
    k = fork();
    if (k == 0) {
      LoadError error;
      auto set = SignatureSet::Open(config_, &error);
      // _exit skips the exit handlers inherited from the parent; the status carries only whether
      // Open returned a set.
      _exit(set ? 0 : 1);
    }
  }
  for (pid_t k : kids) {
    int status = 0;
    waitpid(k, &status, 0);
    EXPECT_TRUE(WIFEXITED(status) && WEXITSTATUS(status) == 0);
  }
  LoadError error;
  bool built = true;
  auto set = SignatureSet::Open(config_, &error, &built);
  ASSERT_TRUE(set);
  EXPECT_FALSE(built);
  EXPECT_EQ(Names(*set, "zefo-mark").size(), 1u);
  // No temporary file is left behind.
  EXPECT_EQ(std::system(("test $(ls '" + config_.cache_folder + "' | wc -l) -eq 1").c_str()), 0);
}

// Each target in the buffers clamscan gives it, and byte compares from their trigger's last
// match (the peer test holds the same cases against clamscan itself).
TEST_F(IndexTest, TargetsSeeTheirBuffersAndByteComparesRead) {
  const auto hex = [](const std::string& s) {
    std::string out;
    for (unsigned char c : s) out += "0123456789abcdef"[c >> 4], out += "0123456789abcdef"[c & 15];
    return out;
  };
  Write(db_ + "/a.ndb", "Ole2:2:0:d0cf11e0a1b11ae1\nPage:3:*:" + hex("<p>zefo body</p>") + "\nRaw:0:*:" +
                            hex("<P>Zefo") + "\nMail:4:*:" + hex("Subject: Zefo") + "\nLower:0:*:" +
                            hex("subject: zefo") + "\nMacro:0:*:" + hex("sub autoopen \"KEEP Case\"") + "\n");
  // Both logical signatures read the same two bytes after MARK and differ only in the value they
  // expect there.
  Write(db_ + "/b.ldb", "Last;Target:0;0&1;" + hex("MARK") + ";0(>>4#ib2#=0x1234)\nFirst;Target:0;0&1;" +
                            hex("MARK") + ";0(>>4#ib2#=1)\n");
  LoadError error;
  auto set = SignatureSet::Open(config_, &error);
  ASSERT_TRUE(set) << error.Text();
  using V = std::vector<std::string>;
  EXPECT_EQ(Names(*set, std::string("\xd0\xcf\x11\xe0\xa1\xb1\x1a\xe1") + std::string(504, '\0')),
            V{"Ole2.UNOFFICIAL"});
  EXPECT_EQ(Names(*set, "<html><body>\n<P>Zefo   BODY</P></body></html>\n"), V{"Page.UNOFFICIAL"});
  EXPECT_EQ(Names(*set, "From: a@example.com\nTo: b@example.com\nSubject: Zefo\n\nbody\n"), V{"Mail.UNOFFICIAL"});
  // 0x00 0x01 follow the first MARK and 0x12 0x34 the second, and only Last is expected, so the
  // compare reads after MARK's last match. The length 18 is given because the text holds a NUL.
  EXPECT_EQ(Names(*set, std::string("xxMARK\x00\x01zzMARK\x12\x34zz", 18)), V{"Last.UNOFFICIAL"});
  MatchRequest macro;
  // Differs from Macro's text by case, a doubled space and CRLF, while the quoted part keeps its
  // case; it must still match as VBA source.
  const std::string source = "Sub  AutoOpen \"KEEP Case\"\r\n";
  macro.bytes = source;
  macro.vba_source = true;
  EXPECT_EQ(set->matcher().Match(macro), V{"Macro.UNOFFICIAL"});
}

TEST_F(IndexTest, MalformedLineNamesItsFileAndLine) {
  Write(db_ + "/bad.ndb", "Good:0:*:414243\n\nNext:0:*:444546\n");
  LoadError error;
  EXPECT_FALSE(SignatureSet::Open(config_, &error));
  EXPECT_EQ(error.file, db_ + "/bad.ndb");
  EXPECT_EQ(error.line, 2);
}

}  // namespace
}  // namespace zefo::knowledge
