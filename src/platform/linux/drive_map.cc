/*
 * Maps drive letters to host folders and host paths back to machine paths, and normalizes host
 * paths lexically. The constructor keeps the given roots and gives each removable-media mount that
 * no root names the next free letter from D, in mount table order. After that, lookups only read
 * the 26 roots.
 */
#include "platform/linux/drive_map.h"

#include <unistd.h>

#include <climits>
#include <vector>

namespace zefo {
namespace {

bool UnderFolder(std::string_view path, std::string_view folder) {
  // Root "/" contains every absolute path. Any other match must end at a slash, so /media/usb does
  // not contain /media/usb2.
  if (folder == "/") return !path.empty() && path[0] == '/';
  return path.substr(0, folder.size()) == folder && (path.size() == folder.size() || path[folder.size()] == '/');
}

bool IsMediaMount(std::string_view point) {
  // Counts the slashes after base. /media/usb gives 1 and /run/media/u/usb gives 2, so the
  // per-user folder /run/media/u itself is not a drive.
  auto depth_below = [&](std::string_view base) -> int {
    if (!UnderFolder(point, base) || point.size() == base.size()) return 0;
    int depth = 0;
    for (char c : point.substr(base.size())) depth += c == '/';
    return depth;
  };
  return depth_below("/media") >= 1 || depth_below("/run/media") >= 2;
}

}  // namespace

DriveMap::DriveMap(DriveRoots roots, MountTable mounts) : roots_(std::move(roots)), mounts_(std::move(mounts)) {
  // Index 3 is D, so letters A to C are never given to mounts here.
  int next = 3;  // D
  for (const MountEntry& m : mounts_.entries()) {
    // A mount that some letter already names gets no second letter.
    if (!IsMediaMount(m.mount_point) || DriveAtRoot(m.mount_point)) continue;
    while (next < 26 && !roots_[next].empty()) ++next;
    // Once every letter is taken, the remaining mounts get none.
    if (next >= 26) break;
    roots_[next++] = m.mount_point;
  }
}

const std::string& DriveMap::Root(char drive) const {
  static const std::string kNone;
  if (drive < 'A' || drive > 'Z') return kNone;
  return roots_[drive - 'A'];
}

char DriveMap::DriveAtRoot(std::string_view host_path) const {
  for (int i = 0; i < 26; ++i) {
    if (!roots_[i].empty() && roots_[i] == host_path) return static_cast<char>('A' + i);
  }
  return 0;
}

std::string DriveMap::ToMachinePath(std::string_view host_path) const {
  int best = -1;
  for (int i = 0; i < 26; ++i) {
    if (roots_[i].empty() || !UnderFolder(host_path, roots_[i])) continue;
    // The longest root wins. With / as Z: and /mnt/d as E:, /mnt/d/x maps through E:.
    if (best < 0 || roots_[i].size() > roots_[best].size()) best = i;
  }
  if (best < 0) return std::string();
  std::string rest(host_path.substr(roots_[best] == "/" ? 0 : roots_[best].size()));
  std::string r;
  r += static_cast<char>('A' + best);
  r += ':';
  for (char c : rest) r += c == '/' ? '\\' : c;
  // A path equal to its root leaves only the letter and colon, and the backslash turns it into
  // E:\.
  if (r.size() == 2) r += '\\';
  return r;
}

std::string NormalizeHostPath(std::string_view path) {
  std::string full;
  if (path.empty() || path[0] != '/') {
    char cwd[PATH_MAX];
    // Returns empty when the current folder cannot be read.
    if (!getcwd(cwd, sizeof(cwd))) return std::string();
    full = cwd;
    full += '/';
  }
  full += path;
  std::vector<std::string_view> parts;
  std::string_view v(full);
  size_t i = 0;
  while (i < v.size()) {
    while (i < v.size() && v[i] == '/') ++i;
    size_t s = i;
    while (i < v.size() && v[i] != '/') ++i;
    std::string_view p = v.substr(s, i - s);
    if (p.empty() || p == ".") continue;
    if (p == "..") {
      // A ".." at the top is dropped, so /../a becomes /a.
      if (!parts.empty()) parts.pop_back();
      continue;
    }
    parts.push_back(p);
  }
  std::string r;
  for (std::string_view p : parts) {
    r += '/';
    r += p;
  }
  // No parts left means the root itself.
  return r.empty() ? "/" : r;
}

}  // namespace zefo
