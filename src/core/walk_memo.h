// Answers about a drive that one walk over it asks again and again, looked up once per walk.
// The walk owns the object; its answers may be stale for files that change during the walk,
// which is what a walk's snapshot of the drive root means. Thread-safe.
#pragma once

#include <map>
#include <mutex>
#include <string>

#include "platform/file_system.h"

namespace zefo {

class WalkMemo {
 public:
  explicit WalkMemo(FileSystem* fs) : fs_(fs) {}
  WalkMemo(const WalkMemo&) = delete;
  WalkMemo& operator=(const WalkMemo&) = delete;

  // Whether root (such as "C:\") holds a file named Autorun.Inf; the file system is asked the
  // first time a root is named.
  bool RootHasAutorun(const std::string& root);

 private:
  FileSystem* const fs_;
  std::mutex mu_;
  std::map<std::string, bool> autorun_;  // by root as given
};

// RootHasAutorun through the memo when there is one, else asked of fs now.
bool RootHasAutorun(FileSystem& fs, WalkMemo* memo, const std::string& root);

}  // namespace zefo
