// FileLocks over flock(2) on host lock files: held by one open file description at a time,
// so two holders in one program wait for each other as two programs do.
#pragma once

#include "platform/file_lock.h"
#include "platform/file_system.h"

namespace zefo {

class LinuxFileLocks : public FileLocks {
 public:
  // fs: the file system whose paths name the locks (its ToHostPath finds the lock file).
  explicit LinuxFileLocks(FileSystem* fs) : fs_(fs) {}

  // The lock file is opened without following a link and made 0600; the wait tries again
  // every few milliseconds until the deadline.
  Status Lock(const std::string& path, int timeout_ms, std::unique_ptr<FileLock>* lock) override;

 private:
  FileSystem* const fs_;
};

}  // namespace zefo
