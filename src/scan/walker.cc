/*
 * Walks a folder tree depth first from the file system's listing and hands each entry to the
 * caller's callbacks. Reparse points are passed over but still reach after_entry. Left-out entries
 * go to excluded. Subfolders recurse in listing order, and a stop request unwinds every level.
 */
#include "scan/walker.h"

#include <vector>

#include "platform/machine_path.h"

namespace zefo {

std::string Walker::JoinHost(const std::string& folder, const std::string& name) {
  // An empty folder host path means the walk keeps no host paths, so its children get none either.
  if (folder.empty()) return std::string();
  // The root joins without a doubled slash: "/" with "a" gives "/a", while "/x" with "a" gives
  // "/x/a".
  return folder == "/" ? "/" + name : folder + "/" + name;
}

bool Walker::WalkFolder(const WalkItem& folder) {
  std::vector<FindData> entries;
  const Status listed = fs_->ListForWalk(folder.machine, &entries, calls_.identities);
  if (!listed.ok()) {
    // A folder gone since its parent was listed has nothing to scan.
    if (listed.code() != Status::Code::kNotFound && calls_.unreadable) calls_.unreadable(folder, listed);
    return true;
  }
  for (FindData& e : entries) {
    if (Stopped()) return false;
    if (e.attributes & attr::kReparsePoint) {
      if (calls_.after_entry) calls_.after_entry();
      continue;
    }
    WalkItem child;
    child.machine = JoinMachinePath(folder.machine, e.name);
    child.host = JoinHost(folder.host, e.name);
    child.folder = (e.attributes & attr::kDirectory) != 0;
    child.identified = e.identified;
    child.identity = e.identity;
    if (calls_.leaves_out && calls_.leaves_out(child)) {
      if (calls_.excluded) calls_.excluded(child);
      continue;
    }
    bool went_on = true;
    if (e.attributes & attr::kDirectory) {
      if (calls_.entering) calls_.entering(child);
      went_on = WalkFolder(child);
    } else if (calls_.file) {
      calls_.file(child);
    }
    if (calls_.after_entry) calls_.after_entry();
    if (!went_on) return false;
  }
  return true;
}

}  // namespace zefo
