// A walk of a folder for the service's scans: host paths (as replies show them) beside the
// machine paths the pipeline reads, exclusions applied, links to folders not followed.
#pragma once

#include <functional>
#include <string>

#include "core/exclusions.h"
#include "platform/file_system.h"

namespace zefo {

struct WalkTarget {
  std::string host;
  std::string machine;
};

struct TreeWalkCalls {
  std::function<void(const WalkTarget& file)> file;
  std::function<void(const WalkTarget& excluded)> excluded;  // a file or folder left out
  std::function<bool()> stop;                                // checked before each entry
};

// Calls back for every file below folder, in listing order, folders entered where they are
// listed. A folder that cannot be listed is passed over.
void WalkTree(FileSystem& fs, const Exclusions* exclusions, const WalkTarget& folder, const TreeWalkCalls& calls);

// A path as replies show it: one leading slash, no trailing one ("//a/b/" is "/a/b").
std::string TidyHostPath(const std::string& path);

}  // namespace zefo
