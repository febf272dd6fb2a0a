/*
 * Caches per root the file system's first Autorun.Inf answer under a mutex; without a memo, the
 * free function asks the file system on every call.
 */
#include "core/walk_memo.h"

#include "core/file_helpers.h"

namespace zefo {

bool WalkMemo::RootHasAutorun(const std::string& root) {
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = autorun_.find(root);
    if (it != autorun_.end()) return it->second;
  }
  const bool has = FileExists(*fs_, root + "Autorun.Inf");  // asked outside the lock
  std::lock_guard<std::mutex> lock(mu_);
  // emplace keeps an entry that another thread stored meanwhile.
  autorun_.emplace(root, has);
  return has;
}

bool RootHasAutorun(FileSystem& fs, WalkMemo* memo, const std::string& root) {
  return memo ? memo->RootHasAutorun(root) : FileExists(fs, root + "Autorun.Inf");
}

}  // namespace zefo
