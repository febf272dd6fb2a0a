#include "service/set_watcher.h"

#include <stdlib.h>
#include <sys/stat.h>
#include <sys/time.h>
#include <unistd.h>

#include <cstdio>
#include <filesystem>
#include <fstream>
#include <functional>

#include <gtest/gtest.h>

namespace zefo {
namespace {

using std::chrono::milliseconds;
using Clock = SetWatcher::Clock;

class SetWatcherTest : public ::testing::Test {
 protected:
  void SetUp() override {
    char tmpl[] = "/tmp/set-watcher-XXXXXX";
    ASSERT_NE(mkdtemp(tmpl), nullptr);
    root_ = tmpl;
    db_ = root_ + "/db";
    ASSERT_EQ(mkdir(db_.c_str(), 0700), 0);
  }
  void TearDown() override { std::filesystem::remove_all(root_); }

  static void Write(const std::string& path, const std::string& text) {
    std::ofstream(path, std::ios::binary) << text;
  }
  // Reads what the kernel queued, at time `at`.
  void Take(SetWatcher& w, Clock::time_point at) { w.Take(at); }

  std::string root_, db_;
  const Clock::time_point t0_ = Clock::now();
};

// Each way an updater changes a source folder is seen; a burst is one look once it is quiet.
TEST_F(SetWatcherTest, EachChangeOfAFolderIsOneLookAfterItsQuiet) {
  Write(db_ + "/old.hdb", "x\n");
  Write(db_ + "/gone.ndb", "x\n");
  const struct {
    const char* what;
    std::function<void(const std::string&)> change;
  } cases[] = {
      {"written", [](const std::string& d) { Write(d + "/new.hdb", "a\n"); }},
      {"renamed into place",
       [](const std::string& d) {
         Write(d + "/daily.cld.tmp", "b\n");
         std::rename((d + "/daily.cld.tmp").c_str(), (d + "/daily.cld").c_str());
       }},
      {"removed", [](const std::string& d) { unlink((d + "/gone.ndb").c_str()); }},
      {"touched", [](const std::string& d) { utimes((d + "/old.hdb").c_str(), nullptr); }},
  };
  SetWatcher w({milliseconds(1000), milliseconds(10000)});
  std::string error;
  ASSERT_TRUE(w.Watch({db_}, &error)) << error;
  for (const auto& c : cases) {
    SCOPED_TRACE(c.what);
    c.change(db_);
    Take(w, t0_);
    EXPECT_FALSE(w.Due(t0_ + milliseconds(500)));
    Take(w, t0_ + milliseconds(600));  // nothing more came
    EXPECT_TRUE(w.Due(t0_ + milliseconds(1000)));
    EXPECT_FALSE(w.Due(t0_ + milliseconds(5000)));  // once per burst
  }
}

TEST_F(SetWatcherTest, ABurstThatGoesOnIsLookedAtAfterTheLongestWait) {
  SetWatcher w({milliseconds(1000), milliseconds(3000)});
  std::string error;
  ASSERT_TRUE(w.Watch({db_}, &error)) << error;
  for (int i = 0; i <= 3; ++i) {
    Write(db_ + "/a.ndb", std::string(size_t(i + 1), 'x'));
    Take(w, t0_ + milliseconds(900 * i));
    if (i < 3) {
      EXPECT_FALSE(w.Due(t0_ + milliseconds(900 * i + 800))) << i;
    }
  }
  EXPECT_TRUE(w.Due(t0_ + milliseconds(3000)));
}

// A source file is watched through its folder: its neighbours do not count.
TEST_F(SetWatcherTest, ASourceFileCountsAloneInItsFolder) {
  const std::string file = root_ + "/local.ndb";
  Write(file, "x\n");
  SetWatcher w;
  std::string error;
  ASSERT_TRUE(w.Watch({file}, &error)) << error;
  Write(root_ + "/unrelated.txt", "y\n");
  Take(w, t0_);
  EXPECT_FALSE(w.Due(t0_ + milliseconds(5000)));
  Write(file + ".new", "z\n");
  std::rename((file + ".new").c_str(), file.c_str());
  Take(w, t0_);
  EXPECT_TRUE(w.Due(t0_ + milliseconds(5000)));
}

// A source folder that is missing at the start, or replaced by a new one, is watched once it is there.
TEST_F(SetWatcherTest, ASourceFolderThatAppearsOrIsReplacedIsWatched) {
  const std::string later = root_ + "/later";
  SetWatcher w;
  std::string error;
  ASSERT_TRUE(w.Watch({later + "/"}, &error)) << error;
  ASSERT_EQ(mkdir(later.c_str(), 0700), 0);
  Take(w, t0_);
  EXPECT_TRUE(w.Due(t0_ + milliseconds(5000)));
  Write(later + "/a.hdb", "x\n");
  Take(w, t0_);
  EXPECT_TRUE(w.Due(t0_ + milliseconds(5000)));

  // Moved away and another made in its place: the new folder's files count.
  ASSERT_EQ(std::rename(later.c_str(), (root_ + "/old").c_str()), 0);
  ASSERT_EQ(mkdir(later.c_str(), 0700), 0);
  Take(w, t0_);
  EXPECT_TRUE(w.Due(t0_ + milliseconds(5000)));
  Write(root_ + "/old/b.hdb", "x\n");  // the folder that went no longer counts
  Take(w, t0_);
  EXPECT_FALSE(w.Due(t0_ + milliseconds(5000)));
  Write(later + "/c.hdb", "x\n");
  Take(w, t0_);
  EXPECT_TRUE(w.Due(t0_ + milliseconds(5000)));
}

}  // namespace
}  // namespace zefo
