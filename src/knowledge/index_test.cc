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
  for (int i = 0; i < 20000; ++i) big += "Bulk." + std::to_string(i) + ":0:*:" + "7a65666f" + std::to_string(100000 + i) + "\n";
  Write(db_ + "/bulk.ndb", big);
  pid_t kids[2];
  for (pid_t& k : kids) {
    k = fork();
    if (k == 0) {
      LoadError error;
      auto set = SignatureSet::Open(config_, &error);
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

TEST_F(IndexTest, MalformedLineNamesItsFileAndLine) {
  Write(db_ + "/bad.ndb", "Good:0:*:414243\n\nNext:0:*:444546\n");
  LoadError error;
  EXPECT_FALSE(SignatureSet::Open(config_, &error));
  EXPECT_EQ(error.file, db_ + "/bad.ndb");
  EXPECT_EQ(error.line, 2);
}

}  // namespace
}  // namespace zefo::knowledge
