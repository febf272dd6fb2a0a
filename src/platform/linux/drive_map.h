// Which host folder each drive letter stands for, with the mount table it was read with:
// the prefix's dosdevices links, plus a letter (from D on) for every mount under /media or
// /run/media that no link names, so that removable disks appear as drives.
#pragma once

#include <string>
#include <string_view>

#include "platform/linux/mounts.h"
#include "platform/linux/prefix.h"

namespace zefo {

class DriveMap {
 public:
  DriveMap(DriveRoots roots, MountTable mounts);

  const MountTable& mounts() const { return mounts_; }
  // Host folder of a drive letter 'A'..'Z', empty when the drive does not exist.
  const std::string& Root(char drive) const;
  // The letter whose root is exactly host_path (a drive root), 0 when none.
  char DriveAtRoot(std::string_view host_path) const;
  // Machine path of an absolute, normalized host path through the drive whose folder
  // matches longest; empty when none matches.
  std::string ToMachinePath(std::string_view host_path) const;

 private:
  DriveRoots roots_;
  MountTable mounts_;
};

// Lexically normalized absolute host path: relative paths are taken from the current
// folder; ".", ".." and repeated slashes are removed.
std::string NormalizeHostPath(std::string_view path);

}  // namespace zefo
