/*
 * Drives FolderWatcher over a fake shell and a fake file system. The tests open, navigate and
 * close shell windows, then check which files reached the per-file check, which window each
 * watcher holds and how often the protection window was raised. Scans run at once unless queue_ is
 * set before Make; then they wait in queued_ until RunQueued runs them.
 */
#include "protect/folder_watcher.h"

#include <gtest/gtest.h>

#include "platform/fake/fake_file_system.h"
#include "platform/fake/fake_shell_windows.h"
#include "protect/validate_path.h"

namespace zefo {
namespace {

class FolderWatcherTest : public ::testing::Test {
 protected:
  // Two files lie directly in C:\a and one in its subfolder, which no scan may reach; one more
  // lies in C:\b.
  FolderWatcherTest() {
    fs_.PutFile("C:\\a\\x.exe", "x");
    fs_.PutFile("C:\\a\\y.txt", "y");
    fs_.PutFile("C:\\a\\sub\\deep.exe", "z");
    fs_.PutFile("C:\\b\\z.bat", "z");
  }

  FolderWatcher& Make() {
    FolderWatcherEnvironment env;
    env.shell_windows = shell_.factory();
    env.fs = &fs_;
    env.check_file = [this](const std::string& p) { checked_.push_back(p); };
    env.protection_active = &active_;
    // Every checked path counts as a row, so any scan that checks at least one file raises the
    // protection window.
    env.detection_rows = [this] { return static_cast<int>(checked_.size()); };
    env.show_window = [this] { ++shown_; };
    // Without queue_, run_scan stays empty and each scan runs at once inside the shell event that
    // reported its folder.
    if (queue_) env.run_scan = [this](std::function<void()> scan) { queued_.push_back(std::move(scan)); };
    watcher_ = std::make_unique<FolderWatcher>(env);
    return *watcher_;
  }
  static std::string Url(const std::string& path) { return ShellLocationUrl(path); }
  void RunQueued() {
    // The jobs are moved out before any runs, so a scan queued while these run waits for the next
    // RunQueued.
    auto jobs = std::move(queued_);
    queued_.clear();
    for (auto& j : jobs) j();
  }

  FakeFileSystem fs_;
  FakeShell shell_;
  std::atomic<bool> active_{true};
  std::vector<std::string> checked_;
  int shown_ = 0;
  bool queue_ = false;
  std::vector<std::function<void()>> queued_;
  std::unique_ptr<FolderWatcher> watcher_;
};

TEST_F(FolderWatcherTest, WindowsOpenAtLoadAreBoundButNotScannedWhileProtectionIsOff) {
  auto w1 = shell_.Open(Url("C:\\a"));
  auto w2 = shell_.Open(Url("C:\\b"));
  active_ = false;  // the load comes before the settings are applied
  FolderWatcher& fw = Make();
  fw.CompactObject();
  EXPECT_EQ(fw.watcher_count(), 2);
  EXPECT_EQ(fw.IEKey(0), w1->Handle());
  EXPECT_EQ(fw.IEKey(1), w2->Handle());
  EXPECT_FALSE(fw.Monitoring(0)) << "CompactObject leaves the monitoring flag alone";
  EXPECT_TRUE(checked_.empty());
  active_ = true;
  w1->Navigate(Url("C:\\b"));  // a navigation in an already-open window is scanned
  EXPECT_EQ(checked_, std::vector<std::string>{"C:\\b\\z.bat"});
}

TEST_F(FolderWatcherTest, NewWindowIsBoundReportedAndOnlyItsOwnFilesAreChecked) {
  FolderWatcher& fw = Make();
  fw.CompactObject();
  auto w = shell_.Open(Url("C:\\a"));
  // Opening the window binds watcher 0 and switches its monitoring on, unlike the load in the
  // first test.
  EXPECT_TRUE(fw.Monitoring(0));
  EXPECT_EQ(fw.IEKey(0), w->Handle());
  EXPECT_EQ(checked_, (std::vector<std::string>{"C:\\a\\x.exe", "C:\\a\\y.txt"})) << "no subfolder is entered";
  EXPECT_EQ(shown_, 1) << "rows were left: the protection window comes up";
  w->Navigate(Url("C:\\a"));
  // The first visit gave two files and the second visit gives the same two again.
  EXPECT_EQ(checked_.size(), 4u) << "the same folder again is scanned again";
  EXPECT_EQ(shown_, 2);
}

TEST_F(FolderWatcherTest, ClosedWindowLeavesItsWatcherIdleAndAReusedPosition) {
  FolderWatcher& fw = Make();
  fw.CompactObject();
  auto w1 = shell_.Open(Url("C:\\a"));
  auto w2 = shell_.Open(Url("C:\\b"));
  EXPECT_EQ(fw.watcher_count(), 2);
  const int32_t h1 = w1->Handle();
  shell_.Close(w1);
  // Closing the window unbinds watcher 0, so its handle reads 0 and FindID no longer finds h1.
  EXPECT_EQ(fw.IEKey(0), 0);
  EXPECT_FALSE(fw.FindID(h1));
  EXPECT_TRUE(fw.FindID(w2->Handle()));
  checked_.clear();
  w1->Navigate(Url("C:\\a"));  // a late event of the closed window reaches no one
  EXPECT_TRUE(checked_.empty());
  // Pairing is by position: w2 is at position 0 now but held by watcher 1; the new window at
  // position 1 is unheld, so watcher 1 drops w2 for it, and watcher 0 stays idle.
  auto w3 = shell_.Open(Url("C:\\a"));
  EXPECT_EQ(fw.watcher_count(), 2);
  EXPECT_EQ(fw.IEKey(1), w3->Handle());
  EXPECT_EQ(fw.IEKey(0), 0);
  EXPECT_FALSE(fw.FindID(w2->Handle()));
}

TEST_F(FolderWatcherTest, ProtectionOffScansNothingAndShowsNoWindow) {
  active_ = false;
  FolderWatcher& fw = Make();
  fw.CompactObject();
  auto w = shell_.Open(Url("C:\\a"));
  w->Navigate(Url("C:\\b"));
  EXPECT_TRUE(checked_.empty());
  EXPECT_EQ(shown_, 0);
}

TEST_F(FolderWatcherTest, WebPagesAndNetworkPlacesGiveNoFiles) {
  FolderWatcher& fw = Make();
  fw.CompactObject();
  auto web = shell_.Open("https://example.org/", false);
  EXPECT_EQ(fw.IEKey(0), web->Handle()) << "the browser binding stays";
  // ValidatePath keeps this location as "file:\\server\share", which is not a local folder, so no
  // file is checked.
  web->Navigate("file://server/share");
  EXPECT_TRUE(checked_.empty());
}

TEST_F(FolderWatcherTest, EveryFolderShownIsCheckedToItsEndAndOnceWhileItWaits) {
  // This is set before Make, because Make reads it to decide whether to install run_scan.
  queue_ = true;
  FolderWatcher& fw = Make();
  fw.CompactObject();
  auto w = shell_.Open(Url("C:\\a"));  // queued: C:\a
  w->Navigate(Url("C:\\b"));            // queued: C:\b; C:\a is still checked
  auto gone = shell_.Open(Url("C:\\a"));  // C:\a waits already: not queued again
  shell_.Close(gone);
  // One job is queued for C:\a and one for C:\b; the report from the closed window added none.
  ASSERT_EQ(queued_.size(), 2u);
  RunQueued();
  EXPECT_EQ(checked_, (std::vector<std::string>{"C:\\a\\x.exe", "C:\\a\\y.txt", "C:\\b\\z.bat"}));
  w->Navigate(Url("C:\\a"));  // checked again once its earlier check has run
  ASSERT_EQ(queued_.size(), 1u);
  // Watcher 1 stays after its window closed; it is only left unbound.
  EXPECT_EQ(fw.watcher_count(), 2);
  watcher_.reset();  // a scan still queued when the watcher goes checks nothing
  RunQueued();
  // The count is still the three files from the first run.
  EXPECT_EQ(checked_.size(), 3u);
}

TEST_F(FolderWatcherTest, CompactObjectRebuildsOverANewCollection) {
  auto w1 = shell_.Open(Url("C:\\a"));
  FolderWatcher& fw = Make();
  fw.CompactObject();
  shell_.Open(Url("C:\\b"));
  EXPECT_EQ(fw.watcher_count(), 2);
  shell_.Close(w1);
  // A second CompactObject makes a new collection and rebuilds from scratch, so the watcher left
  // idle by the close is gone.
  fw.CompactObject();
  EXPECT_EQ(shell_.collections_made(), 2);
  EXPECT_EQ(fw.watcher_count(), 1) << "one watcher per window now open";
}

}  // namespace
}  // namespace zefo
