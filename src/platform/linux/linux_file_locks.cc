/*
 * Takes an exclusive flock(2) on a host lock file named by a machine path, retrying a non-blocking
 * attempt until a deadline. On success the caller gets a FileLock that owns the descriptor, and
 * destroying it drops the lock. Each call opens its own file description, so two calls in one
 * process contend just as two processes do.
 */
#include "platform/linux/linux_file_locks.h"

#include <fcntl.h>
#include <sys/file.h>
#include <unistd.h>

#include <cerrno>
#include <chrono>
#include <thread>

#include "platform/linux/linux_file.h"

namespace zefo {
namespace {

// Owns the descriptor that holds the flock; the lock lasts exactly as long as this object.
class HeldFlock : public FileLock {
 public:
  explicit HeldFlock(int fd) : fd_(fd) {}
  ~HeldFlock() override { close(fd_); }  // closing the description releases the lock
  HeldFlock(const HeldFlock&) = delete;
  HeldFlock& operator=(const HeldFlock&) = delete;

 private:
  const int fd_;
};

}  // namespace

Status LinuxFileLocks::Lock(const std::string& path, int timeout_ms, std::unique_ptr<FileLock>* lock) {
  lock->reset();
  const std::string host = fs_->ToHostPath(path);
  if (host.empty()) return Status::Error(Status::Code::kInvalidPath, path + ": not a path on an existing drive");
  // O_NOFOLLOW makes open fail if the lock file's last component is a symbolic link; O_CREAT makes
  // the file on first use, in an existing folder only.
  const int fd = open(host.c_str(), O_RDWR | O_CREAT | O_CLOEXEC | O_NOFOLLOW | O_NONBLOCK, 0600);
  if (fd < 0) return ErrnoStatus(path);
  // With timeout_ms 0 the deadline is now, so the loop makes exactly one attempt before failing.
  const auto deadline = std::chrono::steady_clock::now() + std::chrono::milliseconds(timeout_ms);
  for (;;) {
    if (flock(fd, LOCK_EX | LOCK_NB) == 0) {
      *lock = std::make_unique<HeldFlock>(fd);
      return Status::Ok();
    }
    // EINTR is retried like contention; any other flock error is returned after closing the
    // descriptor.
    if (errno != EWOULDBLOCK && errno != EINTR) {
      const Status s = ErrnoStatus(path);
      close(fd);
      return s;
    }
    if (std::chrono::steady_clock::now() >= deadline) break;
    // Polls every 5 ms, so a waiter can take the lock up to about 5 ms after it is released.
    std::this_thread::sleep_for(std::chrono::milliseconds(5));
  }
  close(fd);
  // kAlreadyExists is the code callers and tests read as held elsewhere.
  return Status::Error(Status::Code::kAlreadyExists, path + ": locked by another holder");
}

}  // namespace zefo
