/*
 * Reads the host's mountinfo into MountEntry records and answers questions about them. Parse
 * splits each line and unescapes the mount point and source, and Find picks the longest mount
 * point that holds a path. The type checks and ClassifyMount decide what kind of drive a mount is,
 * the latter also reading flags under a sysfs root.
 */
#include "platform/linux/mounts.h"

#include <array>
#include <filesystem>
#include <fstream>
#include <sstream>

namespace zefo {
namespace {

// mountinfo escapes blanks, tabs, newlines and backslashes as \ooo.
std::string Unescape(std::string_view s) {
  std::string r;
  for (size_t i = 0; i < s.size(); ++i) {
    // A backslash is decoded only when three octal digits follow it: "\040" gives 0*64 + 4*8 + 0 =
    // 32, a space. Anything else is copied as it is.
    bool octal = s[i] == '\\' && i + 3 < s.size();
    for (size_t k = 1; k <= 3 && octal; ++k) octal = s[i + k] >= '0' && s[i + k] <= '7';
    if (octal) {
      r += static_cast<char>((s[i + 1] - '0') * 64 + (s[i + 2] - '0') * 8 + (s[i + 3] - '0'));
      i += 3;
    } else {
      r += s[i];
    }
  }
  return r;
}

bool InList(std::string_view v, std::initializer_list<std::string_view> list) {
  for (std::string_view x : list) if (v == x) return true;
  return false;
}

bool StartsWith(std::string_view s, std::string_view p) { return s.substr(0, p.size()) == p; }

bool UnderFolder(std::string_view path, std::string_view folder) {
  // The boundary check keeps "/processes" out of "/proc", while "/proc/1/root" is inside.
  return StartsWith(path, folder) && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool ReadFlag(const std::string& file) {
  std::ifstream in(file);
  int v = 0;
  return in && (in >> v) && v == 1;
}

std::string ReadWord(const std::string& file) {
  std::ifstream in(file);
  std::string w;
  in >> w;
  return w;
}

}  // namespace

MountTable MountTable::Parse(std::string_view text) {
  MountTable table;
  std::istringstream in{std::string(text)};
  std::string line;
  while (std::getline(in, line)) {
    // id parent major:minor root mount-point options [optional...] - type source super-options
    std::istringstream ls(line);
    std::string id, parent, devno, root, point;
    // Lines with fewer than five fields, such as "malformed line", are skipped.
    if (!(ls >> id >> parent >> devno >> root >> point)) continue;
    std::string word;
    // Optional fields such as "shared:1" run until the "-" separator, and the file-system type
    // comes right after it.
    while (ls >> word && word != "-") {
    }
    MountEntry e;
    if (!(ls >> e.fs_type)) continue;
    ls >> e.source;
    e.mount_point = Unescape(point);
    e.source = Unescape(e.source);
    size_t colon = devno.find(':');
    // "254:0" gives major 254 and minor 0; without a colon, both stay 0.
    if (colon != std::string::npos) {
      e.major = static_cast<unsigned>(std::strtoul(devno.c_str(), nullptr, 10));
      e.minor = static_cast<unsigned>(std::strtoul(devno.c_str() + colon + 1, nullptr, 10));
    }
    table.entries_.push_back(std::move(e));
  }
  return table;
}

MountTable MountTable::ReadHost() {
  std::ifstream in("/proc/self/mountinfo");
  std::stringstream ss;
  ss << in.rdbuf();
  return Parse(ss.str());
}

const MountEntry* MountTable::Find(std::string_view host_path) const {
  const MountEntry* best = nullptr;
  for (const MountEntry& e : entries_) {
    // "/" is handled apart because UnderFolder would want a second slash after it. The >= test
    // lets a later entry at the same point replace an earlier one.
    bool match = e.mount_point == "/" || UnderFolder(host_path, e.mount_point);
    if (match && (!best || e.mount_point.size() >= best->mount_point.size())) best = &e;
  }
  return best;
}

const MountEntry* MountTable::AtPoint(std::string_view host_path) const {
  const MountEntry* found = nullptr;
  for (const MountEntry& e : entries_) {
    if (e.mount_point == host_path) found = &e;
  }
  return found;
}

bool IsPseudoFileSystem(std::string_view t) {
  return InList(t, {"proc", "sysfs", "devtmpfs", "devpts", "cgroup", "cgroup2", "debugfs", "tracefs",
                    "securityfs", "pstore", "bpf", "configfs", "fusectl", "mqueue", "hugetlbfs",
                    "autofs", "binfmt_misc", "efivarfs", "selinuxfs", "rpc_pipefs", "nsfs",
                    "fuse.gvfsd-fuse", "fuse.portal"});
}

bool IsNetworkFileSystem(std::string_view t) {
  return InList(t, {"nfs", "nfs4", "cifs", "smb3", "smbfs", "fuse.sshfs", "sshfs", "9p", "afs", "ceph",
                    "glusterfs", "fuse.glusterfs", "fuse.davfs2", "davfs", "ncpfs", "fuse.rclone",
                    "fuse.s3fs", "lustre", "gfs2", "ocfs2"});
}

bool IsOpticalFileSystem(std::string_view t) { return t == "iso9660" || t == "udf"; }

bool IsFatFileSystem(std::string_view t) { return t == "vfat" || t == "msdos" || t == "fat"; }

DriveType ClassifyMount(const MountEntry& m, const std::string& sys_root) {
  if (IsOpticalFileSystem(m.fs_type)) return DriveType::kOptical;
  if (IsNetworkFileSystem(m.fs_type)) return DriveType::kRemote;
  if (UnderFolder(m.mount_point, "/media") || UnderFolder(m.mount_point, "/run/media")) {
    return DriveType::kRemovable;
  }
  // Major 0 marks a mount without a block device (proc, cifs), which has nothing to look up in
  // sysfs.
  if (m.major != 0) {
    // sys_root/dev/block/<major>:<minor> links to the device's folder, e.g. 8:33 to the partition
    // sdc1 below its disk sdc.
    std::string dev = sys_root + "/dev/block/" + std::to_string(m.major) + ":" + std::to_string(m.minor);
    // A partition carries no flag of its own; its disk is the folder above it.
    if (ReadFlag(dev + "/removable") || ReadFlag(dev + "/../removable")) return DriveType::kRemovable;
    // A stick or card reader on the USB bus (many say they are not removable), or an SD card.
    std::error_code ec;
    // canonical resolves the link to the device's real place in the device tree, where a USB
    // device has a part such as "usb2".
    const std::string device = std::filesystem::canonical(dev, ec).string();
    if (!ec && device.find("/usb") != std::string::npos) return DriveType::kRemovable;
    if (ReadWord(dev + "/device/type") == "SD" || ReadWord(dev + "/../device/type") == "SD") {
      return DriveType::kRemovable;
    }
  }
  // Reads that fail, such as when no sysfs entry exists, leave the mount fixed.
  return DriveType::kFixed;
}

}  // namespace zefo
