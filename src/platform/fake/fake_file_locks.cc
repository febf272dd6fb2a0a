/*
 * Keeps fake file locks as a set of held paths under one mutex. Each granted lock is a
 * FakeHeldLock that erases its path from the set when destroyed.
 */
#include "platform/fake/fake_file_locks.h"

namespace zefo {

class FakeHeldLock : public FileLock {
 public:
  FakeHeldLock(FakeFileLocks* locks, std::string path) : locks_(locks), path_(std::move(path)) {}
  ~FakeHeldLock() override { locks_->Release(path_); }

 private:
  FakeFileLocks* const locks_;
  const std::string path_;
};

Status FakeFileLocks::Lock(const std::string& path, int timeout_ms, std::unique_ptr<FileLock>* lock) {
  // Cleared first, so on failure the caller holds no lock.
  lock->reset();
  bool was_held;
  {
    std::lock_guard l(mu_);
    // A failed insert means another holder has the path; that counts as one wait.
    was_held = !held_.insert(path).second;
    if (was_held) ++waits_;
  }
  if (was_held) {
    // The hook runs without mu_, so it can destroy the other holder's lock, whose Release takes
    // mu_.
    if (while_held) while_held(path, timeout_ms);
    std::lock_guard l(mu_);
    // The second try does not wait: a path still held fails at once.
    if (!held_.insert(path).second) return Status::Error(Status::Code::kAlreadyExists, path + ": locked by another holder");
  }
  *lock = std::make_unique<FakeHeldLock>(this, path);
  return Status::Ok();
}

bool FakeFileLocks::held(const std::string& path) const {
  std::lock_guard l(mu_);
  return held_.count(path) != 0;
}

int FakeFileLocks::waits() const {
  std::lock_guard l(mu_);
  return waits_;
}

void FakeFileLocks::Release(const std::string& path) {
  std::lock_guard l(mu_);
  held_.erase(path);
}

}  // namespace zefo
