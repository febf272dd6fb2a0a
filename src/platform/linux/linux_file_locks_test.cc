/*
 * Tests LinuxFileLocks on a temporary machine: one holder per lock path even within one process, a
 * private lock file, try and timed waits, a waiter woken by a release on another thread, and
 * failure for a missing folder or an unmapped drive. It also tests FakeFileLocks, whose while_held
 * hook lets a test release the lock in the middle of a wait.
 */
#include "platform/linux/linux_file_locks.h"

#include <gtest/gtest.h>
#include <sys/stat.h>

#include <thread>

#include "platform/fake/fake_file_locks.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

TEST(LinuxFileLocksTest, OneHolderAtATimeEvenInOneProgram) {
  TempMachine m;
  LinuxFileLocks locks(&m.fs());
  const std::string path = "C:\\a.lock";
  std::unique_ptr<FileLock> first, second;
  ASSERT_TRUE(locks.Lock(path, 0, &first).ok());
  struct stat st;
  ASSERT_EQ(stat((m.drive_c() + "/a.lock").c_str(), &st), 0);
  // No group or other permission bits may be set on the lock file.
  EXPECT_EQ(st.st_mode & 0077, 0u);
  // Held: a try fails at once, a wait fails at its deadline.
  EXPECT_EQ(locks.Lock(path, 0, &second).code(), Status::Code::kAlreadyExists);
  // A 30 ms wait runs out while first is still held; second stays empty on failure.
  EXPECT_EQ(locks.Lock(path, 30, &second).code(), Status::Code::kAlreadyExists);
  EXPECT_FALSE(second);
  // Another name is another lock.
  std::unique_ptr<FileLock> other;
  // A different path is a different host file, and so an independent flock.
  EXPECT_TRUE(locks.Lock("C:\\b.lock", 0, &other).ok());
  // A waiter gets the lock once the holder lets it go.
  std::thread release([&first] {
    std::this_thread::sleep_for(std::chrono::milliseconds(20));
    first.reset();
  });
  // The long deadline only bounds the test; the polling loop picks the lock up soon after the
  // other thread resets first at about 20 ms.
  EXPECT_TRUE(locks.Lock(path, 60000, &second).ok());
  release.join();
  EXPECT_TRUE(second);
}

TEST(LinuxFileLocksTest, ALockFileThatCannotBeMadeFails) {
  TempMachine m;
  LinuxFileLocks locks(&m.fs());
  std::unique_ptr<FileLock> lock;
  // The folder does not exist, so open with O_CREAT fails and the error comes back as kNotFound.
  EXPECT_EQ(locks.Lock("C:\\missing\\a.lock", 0, &lock).code(), Status::Code::kNotFound);
  // Q: has no root, so ToHostPath yields an empty string and Lock fails before opening anything.
  EXPECT_FALSE(locks.Lock("Q:\\a.lock", 0, &lock).ok());
  EXPECT_FALSE(lock);
}

TEST(FakeFileLocksTest, AHeldLockLetsTheOtherHolderActOnce) {
  FakeFileLocks locks;
  std::unique_ptr<FileLock> mine, theirs;
  ASSERT_TRUE(locks.Lock("C:\\a.lock", 0, &theirs).ok());
  EXPECT_TRUE(locks.held("C:\\a.lock"));
  EXPECT_EQ(locks.Lock("C:\\a.lock", 100, &mine).code(), Status::Code::kAlreadyExists);
  // The hook runs while the lock is found held and releases theirs, so this second call succeeds;
  // the test expects both contended calls to be counted as waits.
  locks.while_held = [&theirs](const std::string&, int) { theirs.reset(); };
  EXPECT_TRUE(locks.Lock("C:\\a.lock", 100, &mine).ok());
  EXPECT_EQ(locks.waits(), 2);
  mine.reset();
  EXPECT_FALSE(locks.held("C:\\a.lock"));
}

}  // namespace
}  // namespace zefo
