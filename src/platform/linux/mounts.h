// The host's mount table and what it says about drives: file-system type, removable
// block devices, optical and network file systems, pseudo file systems.
#pragma once

#include <string>
#include <string_view>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

struct MountEntry {
  std::string mount_point;  // host path, unescaped
  std::string fs_type;
  std::string source;
  unsigned major = 0, minor = 0;
};

class MountTable {
 public:
  // Parses the text of /proc/self/mountinfo.
  static MountTable Parse(std::string_view mountinfo);
  // Reads /proc/self/mountinfo; an empty table when it cannot be read.
  static MountTable ReadHost();

  const std::vector<MountEntry>& entries() const { return entries_; }
  // The mount that holds host_path (the longest mount point that is a prefix of it; the
  // last one mounted wins on equal points), nullptr when none.
  const MountEntry* Find(std::string_view host_path) const;
  // The mount whose mount point is exactly host_path, nullptr when none.
  const MountEntry* AtPoint(std::string_view host_path) const;

 private:
  std::vector<MountEntry> entries_;
};

// Kernel and process views that no walk enters (proc, sysfs, devtmpfs, cgroup, ...).
bool IsPseudoFileSystem(std::string_view fs_type);
bool IsNetworkFileSystem(std::string_view fs_type);
bool IsOpticalFileSystem(std::string_view fs_type);
bool IsFatFileSystem(std::string_view fs_type);

// Drive type of a mount: optical (iso9660, udf), remote (network file systems), removable
// (a block device whose removable flag is set under sys_root, one on the USB bus, an SD card,
// or a mount under /media or /run/media), fixed otherwise.
DriveType ClassifyMount(const MountEntry& mount, const std::string& sys_root = "/sys");

}  // namespace zefo
