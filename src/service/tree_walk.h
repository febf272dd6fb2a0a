// Host paths of the service's scans as replies show them (the walk itself is scan/walker.h).
#pragma once

#include <string>

namespace zefo {

// A path as replies show it: one leading slash, no trailing one ("//a/b/" is "/a/b").
std::string TidyHostPath(const std::string& path);

}  // namespace zefo
