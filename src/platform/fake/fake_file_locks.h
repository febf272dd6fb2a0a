// FileLocks for tests: locks kept in memory by path as written, and no waiting on a clock.
// A Lock that finds its lock held calls while_held once (where a test lets the other holder
// act, and perhaps release), then takes the lock if it is free, else fails at once as a
// timeout does.
#pragma once

#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>

#include "platform/file_lock.h"

namespace zefo {

class FakeFileLocks : public FileLocks {
 public:
  Status Lock(const std::string& path, int timeout_ms, std::unique_ptr<FileLock>* lock) override;

  bool held(const std::string& path) const;
  // Called, without the fake's own lock held, when a Lock finds path held (timeout_ms as asked).
  std::function<void(const std::string& path, int timeout_ms)> while_held;
  // Lock calls that found their lock held so far.
  int waits() const;

 private:
  friend class FakeHeldLock;
  void Release(const std::string& path);

  mutable std::mutex mu_;
  std::set<std::string> held_;
  int waits_ = 0;
};

}  // namespace zefo
