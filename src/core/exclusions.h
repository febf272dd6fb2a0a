// What scans leave out: a folder (itself and everything below it), a file, or every file of
// an extension ("*.EXT"). Folders and files are host paths compared component by component,
// so excluding /x/dev never excludes /x/development; extensions compare without regard to
// letter case.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefo {

class Exclusions {
 public:
  // Adds one item; false (nothing added) for an item that is neither an absolute path nor
  // "*.EXT".
  bool Add(std::string_view item);
  bool empty() const { return paths_.empty() && extensions_.empty(); }

  // Whether an absolute host path is excluded.
  bool Excludes(std::string_view host_path) const;

 private:
  std::vector<std::string> paths_;       // normalized: no "." or "..", no doubled or trailing "/"
  std::vector<std::string> extensions_;  // upper case, without "*."
};

// An absolute path with "." and empty components dropped and ".." taken back; empty when
// the path is not absolute.
std::string NormalizeAbsolutePath(std::string_view path);

}  // namespace zefo
