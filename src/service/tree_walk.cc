#include "service/tree_walk.h"

#include <vector>

#include "platform/machine_path.h"

namespace zefo {

void WalkTree(FileSystem& fs, const Exclusions* exclusions, const WalkTarget& folder, const TreeWalkCalls& calls) {
  std::vector<FindData> entries;
  if (!fs.ListFolder(folder.machine, &entries, FileSystem::Listing::kKinds)) return;
  for (const FindData& e : entries) {
    if (calls.stop && calls.stop()) return;
    if (e.attributes & attr::kReparsePoint) continue;
    WalkTarget child{folder.host == "/" ? "/" + e.name : folder.host + "/" + e.name,
                     JoinMachinePath(folder.machine, e.name)};
    if (exclusions && exclusions->Excludes(child.host)) {
      if (calls.excluded) calls.excluded(child);
    } else if (e.attributes & attr::kDirectory) {
      WalkTree(fs, exclusions, child, calls);
    } else {
      calls.file(child);
    }
  }
}

std::string TidyHostPath(const std::string& path) {
  std::string p = path;
  while (p.size() > 1 && p.back() == '/') p.pop_back();
  size_t lead = 0;
  while (lead + 1 < p.size() && p[lead] == '/' && p[lead + 1] == '/') ++lead;
  return p.substr(lead);
}

}  // namespace zefo
