/*
 * Maps machine paths (a drive letter and backslash components) onto host folders under a prefix
 * and carries out the FileSystem operations with POSIX calls. Drives() caches a DriveMap of drive
 * roots and the host mount table for about a second. Resolve turns a machine path into a host
 * path, first literally, then component by component by letter case or short name, using a
 * per-folder cache of sorted names and their short names. Callers keep the shared_ptr `keep` alive
 * while they use the raw map pointer. Listings are sorted as NTFS lists them and leave out pseudo
 * file system mounts and other drives' roots.
 */
#include "platform/linux/linux_file_system.h"

#include <dirent.h>
#include <fcntl.h>
#include <sys/stat.h>
#include <sys/vfs.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <algorithm>
#include <chrono>
#include <cerrno>
#include <cstring>

#include "platform/linux/dos_attributes.h"
#include "platform/linux/linux_file.h"
#include "platform/machine_path.h"
#include "platform/short_name.h"

namespace zefo {
namespace {

// "/a/b" gives "/a"; "/a" and a path without any slash both give "/".
std::string Parent(const std::string& host) {
  size_t slash = host.rfind('/');
  if (slash == std::string::npos || slash == 0) return "/";
  return host.substr(0, slash);
}

std::string BaseName(const std::string& host) {
  size_t slash = host.rfind('/');
  return slash == std::string::npos ? host : host.substr(slash + 1);
}

// Avoids a double slash under the host root: Child("/", "x") is "/x".
std::string Child(const std::string& folder, const std::string& name) {
  return folder == "/" ? "/" + name : folder + "/" + name;
}

// The host path of a drive's root and the components below it, built in one string.
std::string HostPathBelow(const std::string& root, const std::vector<std::string>& components) {
  // Reserves the exact final size: root "/m/c" with {"x","y"} needs 4 + 2 + 2 = 8 bytes, giving
  // "/m/c/x/y".
  size_t length = root.size();
  for (const std::string& c : components) length += 1 + c.size();
  std::string path;
  path.reserve(length);
  path = root;
  for (const std::string& c : components) {
    if (path != "/") path += '/';
    path += c;
  }
  return path;
}

// Returns an empty list both when the folder cannot be opened and when it is empty.
std::vector<std::string> ReadNames(const std::string& host_folder) {
  std::vector<std::string> names;
  DIR* d = opendir(host_folder.c_str());
  if (!d) return names;
  while (dirent* e = readdir(d)) {
    std::string n = e->d_name;
    if (n != "." && n != "..") names.push_back(std::move(n));
  }
  closedir(d);
  // Byte order matters: ShortPath binary-searches this list, and AssignShortNames receives the
  // names in this order.
  std::sort(names.begin(), names.end());
  return names;
}

// Attributes of an entry, links to folders (and broken links) as reparse points; a listing
// shows a link to a folder without the folder bit, a direct query with it.
bool EntryAttributes(const std::string& host, const std::string& name, bool on_fat, bool listing,
                     uint32_t* attributes, struct stat* target) {
  struct stat st;
  // lstat inspects the entry itself, so a link is seen as a link rather than as its target.
  if (lstat(host.c_str(), &st) != 0) return false;
  if (S_ISLNK(st.st_mode)) {
    // stat follows the link; when it fails the link dangles and target is left unset.
    bool dangling = stat(host.c_str(), target) != 0;
    if (dangling || S_ISDIR(target->st_mode)) {
      *attributes = attr::kReparsePoint | (dangling || listing ? 0 : attr::kDirectory);
      // Names starting with a dot are shown hidden, as the DOS attribute path would otherwise not
      // mark them.
      if (!name.empty() && name[0] == '.') *attributes |= attr::kHidden;
      return true;
    }
  } else {
    *target = st;
  }
  *attributes = ReadDosAttributes(host, *target, on_fat, name);
  return true;
}

// In name order without regard to letter case, as NTFS lists a folder.
void SortAsNtfsLists(std::vector<FindData>* entries) {
  // Compares ASCII-uppercased bytes as unsigned, so "a", "B", "c" keep that order and bytes of
  // 0x80 and above sort after ASCII; std::sort is not stable, so names differing only in case have
  // no fixed order.
  std::sort(entries->begin(), entries->end(), [](const FindData& a, const FindData& b) {
    return std::lexicographical_compare(a.name.begin(), a.name.end(), b.name.begin(), b.name.end(), [](char x, char y) {
      return static_cast<unsigned char>(AsciiUpper(x)) < static_cast<unsigned char>(AsciiUpper(y));
    });
  });
}

}  // namespace

Status LinuxFileSystem::Open(const std::string& prefix, std::unique_ptr<LinuxFileSystem>* result) {
  Status s = EnsurePrefix(prefix);
  if (!s.ok()) return s;
  result->reset(new LinuxFileSystem(NormalizeHostPath(prefix)));
  // A machine needs at least a C: or a Z: drive; the file system is still stored in result when
  // this fails.
  if ((*result)->Drives()->Root('C').empty() && (*result)->Drives()->Root('Z').empty()) {
    return Status::Error(Status::Code::kInvalidPath, prefix + ": the machine folder has no drives");
  }
  return Status::Ok();
}

std::shared_ptr<const DriveMap> LinuxFileSystem::Drives() {
  // The drive map is reread at most about once a second.
  constexpr int64_t kFreshNs = 1000000000;
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  // Lock-free fast path: a fresh, non-null cached map is returned without taking mu_.
  if (now - drives_read_ns_.load(std::memory_order_acquire) <= kFreshNs) {
    if (std::shared_ptr<const DriveMap> map = drives_.load(std::memory_order_acquire)) return map;
  }
  std::lock_guard<std::mutex> lock(mu_);
  // Rechecked under the mutex so that, of several threads finding the map stale, only the first
  // rereads it.
  if (now - drives_read_ns_.load(std::memory_order_relaxed) > kFreshNs || !drives_.load()) {
    drives_.store(std::make_shared<const DriveMap>(ReadDriveRoots(prefix_), MountTable::ReadHost()),
                  std::memory_order_release);
    drives_read_ns_.store(now, std::memory_order_release);
  }
  return drives_.load(std::memory_order_acquire);
}

bool LinuxFileSystem::FolderShortNames(const std::string& host_folder, std::vector<std::string>* names,
                                       std::vector<std::string>* shorts) {
  struct stat st;
  if (stat(host_folder.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  // The folder's modification time in nanoseconds; adding, removing or renaming entries changes
  // it, which makes the cached names stale.
  int64_t change = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  {
    std::lock_guard<std::mutex> lock(mu_);
    auto it = short_cache_.find(host_folder);
    if (it != short_cache_.end() && it->second.change_ns == change) {
      *names = it->second.names;
      *shorts = it->second.shorts;
      return true;
    }
  }
  *names = ReadNames(host_folder);
  *shorts = AssignShortNames(*names);
  std::lock_guard<std::mutex> lock(mu_);
  // The cache is bounded at 64 folders by dropping all entries at once rather than evicting one.
  if (short_cache_.size() >= 64) short_cache_.clear();
  short_cache_[host_folder] = {change, *names, *shorts};
  return true;
}

bool LinuxFileSystem::Resolve(const std::string& machine_path, std::string* host, const DriveMap** map,
                              std::shared_ptr<const DriveMap>* keep) {
  ParsedMachinePath parsed;
  if (!ParseMachinePath(machine_path, &parsed)) return false;
  *keep = Drives();
  *map = keep->get();
  const std::string& root = (*map)->Root(parsed.drive);
  // An unmapped drive letter fails resolution.
  if (root.empty()) return false;
  std::string path = HostPathBelow(root, parsed.components);
  struct stat st;
  // An existing literal path (a dangling link counts, since lstat does not follow it) or a bare
  // drive root is taken without any lookup.
  if (lstat(path.c_str(), &st) == 0 || parsed.components.empty()) {
    *host = path;
    return true;
  }
  // Retry component by component: exact, then by letter case, then by short name.
  path = root;
  for (size_t i = 0; i < parsed.components.size(); ++i) {
    const std::string& c = parsed.components[i];
    std::string exact = Child(path, c);
    if (lstat(exact.c_str(), &st) == 0) {
      path = exact;
      continue;
    }
    std::vector<std::string> names, shorts;
    std::string found;
    // Matching is tried only when the component is absent (ENOENT), not on EACCES or ENOTDIR. A
    // case-insensitive match over the whole folder comes before any short-name match, so a long
    // name wins over another entry's short alias.
    if (errno == ENOENT && FolderShortNames(path, &names, &shorts)) {
      for (const std::string& n : names) {
        if (EqualsIgnoreCase(n, c)) { found = n; break; }
      }
      for (size_t k = 0; found.empty() && k < names.size(); ++k) {
        if (EqualsIgnoreCase(shorts[k], c)) found = names[k];
      }
    }
    // Unmatched: the remaining components are appended literally and Resolve still succeeds, so
    // creating calls make the new entry with the spelling they were given.
    if (found.empty()) {
      for (size_t k = i; k < parsed.components.size(); ++k) path = Child(path, parsed.components[k]);
      break;
    }
    path = Child(path, found);
  }
  *host = path;
  return true;
}

bool LinuxFileSystem::OnFat(const DriveMap& map, const std::string& host_path) {
  // Uses the mount entry that contains the path, so a FAT mount below a drive root is detected
  // too.
  const MountEntry* m = map.mounts().Find(host_path);
  return m && IsFatFileSystem(m->fs_type);
}

bool LinuxFileSystem::Identify(const std::string& path, FileIdentity* out) {
  std::string host;
  struct stat st;
  ParsedMachinePath parsed;
  bool found = false;
  // Fast path: the literal host path, stat following links, without any per-component lookup.
  if (ParseMachinePath(path, &parsed)) {
    auto map = Drives();
    const std::string& root = map->Root(parsed.drive);
    if (!root.empty()) {
      host = HostPathBelow(root, parsed.components);
      found = stat(host.c_str(), &st) == 0;
    }
  }
  if (!found) {
    // The letter case may miss, as for opening.
    const DriveMap* map;
    std::shared_ptr<const DriveMap> keep;
    if (!Resolve(path, &host, &map, &keep) || stat(host.c_str(), &st) != 0) return false;
  }
  // Only regular files get an identity; folders and devices fail.
  if (!S_ISREG(st.st_mode)) return false;
  *out = IdentityOfStatus(st);
  // Whether times can be trusted is decided per device, through the cached statfs answer.
  out->trusted_times = KernelSetsTimes(out->device, host);
  return true;
}

// Caches one answer per device for about a second; read_ns 0 marks an entry never read. When
// dir_fd is given, the open folder is asked instead of the path.
bool LinuxFileSystem::KernelSetsTimes(uint64_t device, const std::string& host_path, int dir_fd) {
  const int64_t now = std::chrono::duration_cast<std::chrono::nanoseconds>(
                          std::chrono::steady_clock::now().time_since_epoch()).count();
  std::lock_guard lock(kernel_times_mu_);
  // operator[] creates a zeroed entry for a new device, which the read_ns == 0 test then fills.
  auto& [trusted, read_ns] = kernel_times_[device];
  if (read_ns == 0 || now - read_ns > 1000000000) {
    struct statfs fs;
    const int got = dir_fd >= 0 ? fstatfs(dir_fd, &fs) : statfs(host_path.c_str(), &fs);
    // A failed statfs counts as untrusted.
    trusted = got == 0 && KernelKeepsChangeTime(static_cast<int64_t>(fs.f_type));
    read_ns = now;
  }
  return trusted;
}

Status LinuxFileSystem::OpenFile(const std::string& path, Access access, Disposition disposition,
                                 std::unique_ptr<File>* result) {
  // Reading: the literal path first; the case-insensitive lookup only when it misses.
  if (access == Access::kRead && disposition == Disposition::kOpenExisting) {
    ParsedMachinePath parsed;
    if (ParseMachinePath(path, &parsed)) {
      auto map = Drives();
      const std::string& root = map->Root(parsed.drive);
      if (!root.empty()) {
        const std::string host = HostPathBelow(root, parsed.components);
        Status s = OpenHostFile(host, path, O_RDONLY, result);
        if (s.ok()) TellTrustedTimes(host, result->get());
        // Only kNotFound falls through to case-insensitive resolution; success and every other
        // error are returned as they are.
        if (s.code() != Status::Code::kNotFound) return s;
      }
    }
  }
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  if (!Resolve(path, &host, &map, &keep)) {
    return Status::Error(Status::Code::kInvalidPath, path + ": not a path on an existing drive");
  }
  // kRead maps to O_RDONLY, kWrite to O_WRONLY, and any other access to O_RDWR.
  int flags = access == Access::kRead ? O_RDONLY : access == Access::kWrite ? O_WRONLY : O_RDWR;
  if (disposition == Disposition::kOpenAlways) flags |= O_CREAT;
  if (disposition == Disposition::kCreateNew) flags |= O_CREAT | O_EXCL;
  // Refuses writable opens of a file marked read-only by its DOS attributes; kCreateNew is skipped
  // because O_EXCL already fails on any existing file.
  if (access != Access::kRead && disposition != Disposition::kCreateNew) {
    struct stat st;
    if (stat(host.c_str(), &st) == 0 && S_ISREG(st.st_mode) &&
        (ReadDosAttributes(host, st, OnFat(*map, host), BaseName(host)) & attr::kReadOnly)) {
      return Status::Error(Status::Code::kAccessDenied, path + ": the file is read-only");
    }
  }
  Status s = OpenHostFile(host, path, flags, result);
  if (s.ok()) TellTrustedTimes(host, result->get());
  return s;
}

void LinuxFileSystem::TellTrustedTimes(const std::string& host_path, File* file) {
  // OpenHostFile makes LinuxFiles only.
  auto* opened = static_cast<LinuxFile*>(file);
  FileIdentity id;
  opened->IdentityWhenOpened(&id);
  // The device comes from the status taken at open, so the answer is for the file system actually
  // opened.
  opened->set_trusted_times(KernelSetsTimes(id.device, host_path));
}

bool LinuxFileSystem::ListFolder(const std::string& path, std::vector<FindData>* entries, Listing detail) {
  entries->clear();
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  if (!Resolve(path, &host, &map, &keep)) return false;
  const MountEntry* here = map->mounts().Find(host);
  // Folders on pseudo file systems are reported as unlistable.
  if (here && IsPseudoFileSystem(here->fs_type)) return false;
  ParsedMachinePath parsed;
  // Parsed again only for the drive letter; Resolve has already accepted the path.
  ParseMachinePath(path, &parsed);
  DIR* d = opendir(host.c_str());
  if (!d) return false;
  const bool on_fat = here && IsFatFileSystem(here->fs_type);
  while (dirent* e = readdir(d)) {
    std::string name = e->d_name;
    if (name == "." || name == "..") continue;
    // Fields are name, attributes, size, identified and identity; size 0 here means it is still to
    // be filled from the status.
    FindData fd{name, 0, 0, false, {}};
    struct stat st;
    const bool typed = e->d_type == DT_REG || e->d_type == DT_DIR || e->d_type == DT_FIFO || e->d_type == DT_SOCK ||
                       e->d_type == DT_CHR || e->d_type == DT_BLK;
    if (detail == Listing::kKinds && e->d_type == DT_REG) {  // the common case: nothing more to ask
      fd.attributes = attr::kNormal;
      // Size -1 means the size was not asked for.
      fd.size = -1;
      entries->push_back(std::move(fd));
      continue;
    }
    const std::string child = Child(host, name);
    if (detail == Listing::kKinds && typed) {
      // The entry's type is in the listing itself: no per-entry system call.
      fd.attributes = e->d_type == DT_DIR ? attr::kDirectory : attr::kNormal;
      fd.size = -1;
    } else if (!EntryAttributes(child, name, on_fat, true, &fd.attributes, &st)) {
      continue;
    } else if (detail == Listing::kKinds) {
      // kKinds keeps only the folder and reparse bits, so a file with other attributes still reads
      // as kNormal.
      fd.attributes &= attr::kDirectory | attr::kReparsePoint;
      if (!fd.attributes) fd.attributes = attr::kNormal;
      fd.size = -1;
    }
    // Folders that are pseudo file system mount points, or the root of another drive, are left out
    // so a walk stays on this drive.
    if (fd.attributes & attr::kDirectory) {
      if (const MountEntry* m = map->mounts().AtPoint(child); m && IsPseudoFileSystem(m->fs_type)) continue;
      if (char other = map->DriveAtRoot(child); other && other != parsed.drive) continue;
    } else if (!(fd.attributes & attr::kReparsePoint) && fd.size == 0) {
      fd.size = static_cast<int64_t>(st.st_size);
    }
    entries->push_back(std::move(fd));
  }
  closedir(d);
  SortAsNtfsLists(entries);
  return true;
}

// Like ListFolder but for walks: returns a Status, lists pseudo file systems as empty, and fills
// identities of regular files when asked.
Status LinuxFileSystem::ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities) {
  entries->clear();
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  if (!Resolve(path, &host, &map, &keep)) return Status::NotFound(path + ": not a path on an existing drive");
  const MountEntry* here = map->mounts().Find(host);
  if (here && IsPseudoFileSystem(here->fs_type)) return Status::Ok();
  ParsedMachinePath parsed;
  ParseMachinePath(path, &parsed);
  // The folder descriptor lets fstatat resolve entries relative to this folder instead of
  // rebuilding each path.
  const int dir_fd = open(host.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC | O_NOCTTY);
  if (dir_fd < 0) {
    if (errno == EACCES || errno == EPERM) return Status::Error(Status::Code::kAccessDenied, path + ": access denied");
    if (errno == ENOENT || errno == ENOTDIR) return Status::NotFound(path + ": not found");
    return Status::IoError(path + ": " + std::strerror(errno));
  }
  // fdopendir takes over dir_fd, and closedir closes it later, so dir_fd is closed here only when
  // fdopendir fails.
  DIR* d = fdopendir(dir_fd);
  if (!d) {
    close(dir_fd);
    return Status::IoError(path + ": " + std::strerror(errno));
  }
  struct stat folder;
  const bool folder_known = fstat(dir_fd, &folder) == 0;
  // Files of one folder are on the folder's file system (a file mounted over one is asked
  // for its own device).
  const bool folder_trusted = folder_known && KernelSetsTimes(folder.st_dev, host, dir_fd);
  const auto identify = [&](const struct stat& st, FindData* fd) {
    fd->identified = true;
    fd->identity = IdentityOfStatus(st);
    // A file on the folder's own device reuses the folder's answer; one on another device, such as
    // a mount, is asked separately.
    fd->identity.trusted_times = folder_known && st.st_dev == folder.st_dev
                                     ? folder_trusted
                                     : KernelSetsTimes(st.st_dev, Child(host, fd->name));
  };
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    // Skips "." and ".." without building a string.
    if (n[0] == '.' && (n[1] == 0 || (n[1] == '.' && n[2] == 0))) continue;
    FindData fd{n, attr::kNormal, -1, false, {}};
    struct stat st;
    // DT_DIR entries are taken as folders without any stat.
    if (e->d_type == DT_DIR) {
      fd.attributes = attr::kDirectory;
      const std::string child = Child(host, fd.name);
      if (const MountEntry* m = map->mounts().AtPoint(child); m && IsPseudoFileSystem(m->fs_type)) continue;
      if (char other = map->DriveAtRoot(child); other && other != parsed.drive) continue;
    } else if (e->d_type == DT_REG && !identities) {
      // The listing's type is enough: no per-entry system call.
    } else if (e->d_type == DT_REG || e->d_type == DT_LNK || e->d_type == DT_UNKNOWN) {
      if (fstatat(dir_fd, n, &st, AT_SYMLINK_NOFOLLOW) != 0) continue;  // gone since it was listed
      if (S_ISLNK(st.st_mode)) {
        // A link to a file is the file; one to a folder, or to nothing, is not followed.
        if (fstatat(dir_fd, n, &st, 0) != 0 || S_ISDIR(st.st_mode)) {
          fd.attributes = attr::kReparsePoint;
          entries->push_back(std::move(fd));
          continue;
        }
      }
      // A DT_UNKNOWN entry or a followed link is sorted here by its real status.
      if (S_ISDIR(st.st_mode)) {
        fd.attributes = attr::kDirectory;
        const std::string child = Child(host, fd.name);
        if (const MountEntry* m = map->mounts().AtPoint(child); m && IsPseudoFileSystem(m->fs_type)) continue;
        if (char other = map->DriveAtRoot(child); other && other != parsed.drive) continue;
      } else if (S_ISREG(st.st_mode)) {
        // FIFOs, sockets and devices stay kNormal with size -1 and get no identity.
        identify(st, &fd);
      }
    }
    entries->push_back(std::move(fd));
  }
  closedir(d);
  SortAsNtfsLists(entries);
  return Status::Ok();
}

// Returns kInvalid when the path does not resolve or the entry is gone; as a direct query, a link
// to a folder carries kDirectory.
uint32_t LinuxFileSystem::GetAttributes(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  if (!Resolve(path, &host, &map, &keep)) return attr::kInvalid;
  uint32_t a;
  struct stat st;
  if (!EntryAttributes(host, BaseName(host), OnFat(*map, host), false, &a, &st)) return attr::kInvalid;
  return a;
}

bool LinuxFileSystem::SetAttributes(const std::string& path, uint32_t attributes) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  if (!Resolve(path, &host, &map, &keep)) return false;
  struct stat st;
  // stat follows links, so the attributes are written on a link's target.
  if (stat(host.c_str(), &st) != 0) return false;
  return WriteDosAttributes(host, st, OnFat(*map, host), attributes);
}

bool LinuxFileSystem::DeleteFile(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  if (!Resolve(path, &host, &map, &keep)) return false;
  struct stat st;
  // lstat means a link is removed itself, never its target; folders are refused, and only
  // non-links are checked for read-only.
  if (lstat(host.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (!S_ISLNK(st.st_mode) && (ReadDosAttributes(host, st, OnFat(*map, host), BaseName(host)) & attr::kReadOnly)) {
    return false;
  }
  return unlink(host.c_str()) == 0;
}

// Copies into a temporary file in the destination folder and renames it over the destination, so
// the destination is never seen half-written.
bool LinuxFileSystem::CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) {
  std::string src, dst;
  const DriveMap *map, *map2;
  std::shared_ptr<const DriveMap> keep, keep2;
  if (!Resolve(from, &src, &map, &keep) || !Resolve(to, &dst, &map2, &keep2)) return false;
  struct stat sst, dst_st;
  if (stat(src.c_str(), &sst) != 0 || !S_ISREG(sst.st_mode)) return false;
  if (stat(dst.c_str(), &dst_st) == 0) {
    if (fail_if_exists || !S_ISREG(dst_st.st_mode)) return false;
    // Copying a file onto itself is refused.
    if (sst.st_dev == dst_st.st_dev && sst.st_ino == dst_st.st_ino) return false;
    if (ReadDosAttributes(dst, dst_st, OnFat(*map2, dst), BaseName(dst)) & attr::kReadOnly) return false;
  }
  int in = open(src.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY);
  if (in < 0) return false;
  // mkstemp replaces the XXXXXX; a temporary in the destination folder keeps the rename on one
  // file system.
  std::string tmp = Child(Parent(dst), ".zefo-copy-XXXXXX");
  int out = mkstemp(tmp.data());
  if (out < 0) {
    close(in);
    return false;
  }
  bool ok = true;
  std::vector<char> buf(1 << 20);
  for (;;) {
    ssize_t n = read(in, buf.data(), buf.size());
    // An interrupted read is retried; any other read error fails the copy.
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) { ok = false; break; }
    if (n == 0) break;
    for (ssize_t done = 0; done < n;) {
      ssize_t w = write(out, buf.data() + done, static_cast<size_t>(n - done));
      if (w < 0 && errno == EINTR) continue;
      // A zero-byte write counts as failure so the loop cannot spin forever.
      if (w <= 0) { ok = false; break; }
      done += w;
    }
    if (!ok) break;
  }
  close(in);
  // The source's DOS attributes are read now and written on the destination after the rename.
  uint32_t a = ReadDosAttributes(src, sst, OnFat(*map, src), BaseName(src));
  // The owner write bit is always added so the copy can be written later; read-only is carried by
  // the DOS attributes instead.
  ok = ok && fchmod(out, (sst.st_mode & 0777) | 0200) == 0 && fsync(out) == 0;
  // close runs even after a failure so the descriptor is not leaked, and a failing close fails the
  // copy.
  ok = close(out) == 0 && ok;
  ok = ok && rename(tmp.c_str(), dst.c_str()) == 0;
  if (!ok) {
    unlink(tmp.c_str());
    return false;
  }
  struct stat nst;
  // A failure to write attributes is ignored; the copy still reports success.
  if (stat(dst.c_str(), &nst) == 0) WriteDosAttributes(dst, nst, OnFat(*map2, dst), a);
  return true;
}

bool LinuxFileSystem::MoveFile(const std::string& from, const std::string& to) {
  std::string src, dst;
  const DriveMap *map, *map2;
  std::shared_ptr<const DriveMap> keep, keep2;
  if (!Resolve(from, &src, &map, &keep) || !Resolve(to, &dst, &map2, &keep2)) return false;
  struct stat st;
  if (lstat(src.c_str(), &st) != 0 || S_ISDIR(st.st_mode)) return false;
  if (rename(src.c_str(), dst.c_str()) == 0) return true;
  // Across devices the move becomes copy then delete; if the delete fails (say the source is
  // read-only) the copy stays and false is returned.
  if (errno != EXDEV) return false;
  return CopyFile(from, to, false) && DeleteFile(from);
}

bool LinuxFileSystem::CreateFolder(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  // mkdir does not create missing parents.
  return Resolve(path, &host, &map, &keep) && mkdir(host.c_str(), 0777) == 0;
}

bool LinuxFileSystem::MakePrivate(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  struct stat st;
  if (!Resolve(path, &host, &map, &keep) || lstat(host.c_str(), &st) != 0) return false;
  // Folders become 0700 and regular files 0600; links and other kinds fail.
  if (S_ISDIR(st.st_mode)) return chmod(host.c_str(), 0700) == 0;
  return S_ISREG(st.st_mode) && chmod(host.c_str(), 0600) == 0;
}

bool LinuxFileSystem::RemoveFolder(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  return Resolve(path, &host, &map, &keep) && rmdir(host.c_str()) == 0;
}

uint32_t LinuxFileSystem::LogicalDrives() {
  auto map = Drives();
  uint32_t mask = 0;
  // Bit 0 is A:, so drives C: and Z: give 0x02000004.
  for (char d = 'A'; d <= 'Z'; ++d) {
    if (!map->Root(d).empty()) mask |= 1u << (d - 'A');
  }
  return mask;
}

DriveType LinuxFileSystem::GetDriveType(const std::string& root) {
  ParsedMachinePath parsed;
  // Only a bare drive root is accepted; any path below it is kNoRootDir.
  if (!ParseMachinePath(root, &parsed) || !parsed.components.empty()) return DriveType::kNoRootDir;
  auto map = Drives();
  const std::string& host = map->Root(parsed.drive);
  struct stat st;
  if (host.empty() || stat(host.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return DriveType::kNoRootDir;
  const MountEntry* m = map->mounts().Find(host);
  // A root with no known mount entry counts as a fixed drive.
  return m ? ClassifyMount(*m) : DriveType::kFixed;
}

std::string LinuxFileSystem::SpecialFolder(SpecialFolderId id) {
  const std::string user = "C:\\users\\" + PrefixUserName();
  switch (id) {
    case SpecialFolderId::kPersonal: return user + "\\Documents";
    case SpecialFolderId::kWindows: return "C:\\windows";
    case SpecialFolderId::kSystem: return "C:\\windows\\system32";
    case SpecialFolderId::kProgramFiles: return "C:\\Program Files";
    case SpecialFolderId::kStartup:
      return user + "\\AppData\\Roaming\\Microsoft\\Windows\\Start Menu\\Programs\\Startup";
    case SpecialFolderId::kCommonStartup:
      return "C:\\ProgramData\\Microsoft\\Windows\\Start Menu\\Programs\\StartUp";
    case SpecialFolderId::kDesktop: return user + "\\Desktop";
    case SpecialFolderId::kDownloads: return user + "\\Downloads";
  }
  // Reached only for an id the switch does not name.
  return std::string();
}

std::string LinuxFileSystem::ShortPath(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  struct stat st;
  if (!Resolve(path, &host, &map, &keep) || lstat(host.c_str(), &st) != 0) return std::string();
  ParsedMachinePath parsed;
  ParseMachinePath(path, &parsed);
  // Walk the resolved host path below the drive root, naming each component by its short name.
  const std::string& root = map->Root(parsed.drive);
  // The host path below the root: root "/m/c" and host "/m/c/Program Files/x" give "/Program
  // Files/x"; root "/" keeps the whole path.
  std::string rest = host.substr(root == "/" ? 0 : root.size());
  ParsedMachinePath out{parsed.drive, {}};
  std::string folder = root;
  size_t i = 0;
  while (i < rest.size()) {
    while (i < rest.size() && rest[i] == '/') ++i;
    size_t s = i;
    while (i < rest.size() && rest[i] != '/') ++i;
    if (s == i) break;
    std::string name = rest.substr(s, i - s);
    // A component that is already a valid short name is kept as it is.
    if (IsShortName(name)) {
      out.components.push_back(name);
    } else {
      std::vector<std::string> names, shorts;
      if (!FolderShortNames(folder, &names, &shorts)) return std::string();
      // Binary search relies on ReadNames' byte order; the resolved host name must match exactly.
      auto it = std::lower_bound(names.begin(), names.end(), name);
      // A component missing from the folder's listing, as left by an unmatched Resolve, yields an
      // empty result.
      if (it == names.end() || *it != name) return std::string();
      out.components.push_back(shorts[it - names.begin()]);
    }
    // Descends by the long name, which is the one the host knows.
    folder = Child(folder, name);
  }
  return FormatMachinePath(out);
}

std::string LinuxFileSystem::LongPath(const std::string& path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  struct stat st;
  if (!Resolve(path, &host, &map, &keep) || lstat(host.c_str(), &st) != 0) return std::string();
  ParsedMachinePath parsed;
  ParseMachinePath(path, &parsed);
  const std::string& root = map->Root(parsed.drive);
  std::string rest = host.substr(root == "/" ? 0 : root.size());
  std::string r;
  r += parsed.drive;
  r += ':';
  // Backslashes replace slashes, so the result carries the host's own spelling of each name, not
  // the caller's.
  for (char c : rest) r += c == '/' ? '\\' : c;
  // A bare root such as "C:" gets its trailing backslash.
  if (r.size() == 2) r += '\\';
  return r;
}

std::string LinuxFileSystem::ToMachinePath(const std::string& host_path) {
  return Drives()->ToMachinePath(NormalizeHostPath(host_path));
}

std::string LinuxFileSystem::ToHostPath(const std::string& machine_path) {
  std::string host;
  const DriveMap* map;
  std::shared_ptr<const DriveMap> keep;
  // Unresolvable paths give an empty string, which callers such as LinuxFileLocks::Lock test for.
  return Resolve(machine_path, &host, &map, &keep) ? host : std::string();
}

}  // namespace zefo
