// The lock half of the platform layer: locks by which programs (and threads) take turns at a
// file they share. A lock is named by the path of its lock file, a path of the FileSystem the
// locks were made for; the lock file is made when missing (private to the user) and left in
// place. Implementations are thread-safe.
#pragma once

#include <memory>
#include <string>

#include "platform/status.h"

namespace zefo {

// A lock held; it is released when this is destroyed (and when the holding program ends).
class FileLock {
 public:
  virtual ~FileLock() = default;
};

class FileLocks {
 public:
  virtual ~FileLocks() = default;
  // Waits until the lock named path is the caller's, for at most timeout_ms (0: one try).
  // A lock held elsewhere, in this program or another, is never shared: the same path locked
  // twice waits for the first holder. kAlreadyExists when it is still held at the deadline;
  // another failure when the lock file cannot be made or opened.
  virtual Status Lock(const std::string& path, int timeout_ms, std::unique_ptr<FileLock>* lock) = 0;
};

}  // namespace zefo
