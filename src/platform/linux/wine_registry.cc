/*
 * Gives registry access on a Wine prefix by mapping registry roots onto the prefix's hive files
 * and reading or editing them as WineHive objects. Parsed hives are cached per file and reparsed
 * when stat shows a different device, inode, size or modification time. Every public call takes
 * mutex_; Locate then finds the file and path, following link keys, and Read supplies the current
 * hive. Modify additionally holds a flock on a lock file and edits a copy taken out of the cache.
 * It skips the write when a wineserver has the prefix open, and otherwise replaces the file by
 * rename.
 */
#include "platform/linux/wine_registry.h"

#include <dirent.h>
#include <fcntl.h>
#include <limits.h>
#include <stdlib.h>
#include <sys/file.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <fstream>
#include <sstream>

#include "platform/utf16.h"

namespace zefo {

namespace {

constexpr char kMachineHive[] = "system.reg";
constexpr char kUserHive[] = "user.reg";
constexpr char kDefaultUserHive[] = "userdef.reg";
constexpr char kDefaultSid[] = "S-1-5-21-0-0-0-1000";
constexpr char kLockFile[] = ".zefo-registry.lock";
constexpr char kNewSuffix[] = ".zefo-new";

// Splits on backslashes and drops empty elements, so "A\\B\\" gives [A, B] and an empty key gives
// the root path. The appended backslash flushes the last element.
HivePath SplitKey(const std::string& key) {
  HivePath path;
  std::string element;
  for (char c : key + "\\") {
    if (c == '\\') {
      if (!element.empty()) path.push_back(ToUtf16(element));
      element.clear();
    } else {
      element.push_back(c);
    }
  }
  return path;
}

bool SameFolded(const std::u16string& a, const std::string& b) { return CompareFolded(a, ToUtf16(b)) == 0; }

// "REGISTRY\\User\\S-1-5-21-0-0-0-1000" as the comment line writes it -> its elements.
HivePath BaseElements(const std::string& relative_to) {
  std::string plain;
  for (size_t i = 0; i < relative_to.size(); ++i) {
    // A doubled backslash becomes one, so after splitting the comment's text gives [REGISTRY,
    // User, sid].
    if (relative_to[i] == '\\' && i + 1 < relative_to.size() && relative_to[i + 1] == '\\') ++i;
    plain.push_back(relative_to[i]);
  }
  return SplitKey(plain);
}

// The base line written into a hive that this class creates, chosen by file name.
std::string RelativeToFor(const std::string& file, const std::string& sid) {
  if (file == kMachineHive) return "REGISTRY\\\\Machine";
  if (file == kDefaultUserHive) return "REGISTRY\\\\User\\\\.Default";
  return "REGISTRY\\\\User\\\\" + sid;
}

bool ReadWholeFile(const std::string& path, std::string* out, struct stat* st) {
  // Never blocks: a FIFO or device of that name is no hive.
  const int fd = open(path.c_str(), O_RDONLY | O_CLOEXEC | O_NONBLOCK);
  if (fd < 0) return false;
  // The stat comes from the opened descriptor, so it describes the content actually read.
  bool ok = fstat(fd, st) == 0 && S_ISREG(st->st_mode);
  if (ok) {
    out->resize(static_cast<size_t>(st->st_size));
    size_t done = 0;
    while (ok && done < out->size()) {
      const ssize_t n = read(fd, &(*out)[done], out->size() - done);
      if (n < 0 && errno == EINTR) continue;
      // End of file or an error ends the loop, and the buffer is cut to the bytes actually read.
      if (n <= 0) break;
      done += static_cast<size_t>(n);
    }
    out->resize(done);
  }
  close(fd);
  return ok;
}

// Any differing field here marks the cached copy as stale; a rename onto the name changes the
// inode.
bool SameFile(const struct stat& a, const struct stat& b) {
  return a.st_dev == b.st_dev && a.st_ino == b.st_ino && a.st_size == b.st_size &&
         a.st_mtim.tv_sec == b.st_mtim.tv_sec && a.st_mtim.tv_nsec == b.st_mtim.tv_nsec;
}

// The prefix's advisory write lock, held while it lives.
class PrefixLock {
 public:
  // Blocks until the exclusive lock is granted, retrying when a signal interrupts. A lock file
  // that cannot be opened leaves held() false.
  explicit PrefixLock(const std::string& prefix)
      : fd_(open((prefix + "/" + kLockFile).c_str(), O_RDWR | O_CREAT | O_CLOEXEC, 0644)) {
    if (fd_ >= 0) {
      while (flock(fd_, LOCK_EX) != 0 && errno == EINTR) {
      }
    }
  }
  // Closing the descriptor releases the flock.
  ~PrefixLock() {
    if (fd_ >= 0) close(fd_);
  }
  bool held() const { return fd_ >= 0; }

 private:
  int fd_;
};

}  // namespace

// st is the file identity recorded when the hive was read or last written.
struct WineRegistry::Cached {
  struct stat st {};
  bool exists = false;
  bool unreadable = false;  // the file is there but could not be read: it is never replaced
  std::unique_ptr<WineHive> hive;
};

// Without a probe, the /proc scan WineServerHoldsPrefix is used; step_hook may be empty.
WineRegistry::WineRegistry(std::string prefix, ServerProbe server_probe, StepHook step_hook)
    : prefix_(std::move(prefix)),
      server_probe_(server_probe ? std::move(server_probe) : ServerProbe(WineServerHoldsPrefix)),
      step_hook_(std::move(step_hook)) {}

WineRegistry::~WineRegistry() = default;

template <typename F>
auto WineRegistry::Read(const std::string& file, F&& f) {
  // Requires mutex_ to be held. It reuses the cached hive while existence and identity match;
  // otherwise it rereads, and a missing or unreadable file becomes an empty hive. It returns
  // whatever f returns.
  const std::string path = prefix_ + "/" + file;
  struct stat st {};
  const bool exists = stat(path.c_str(), &st) == 0;
  std::unique_ptr<Cached>& c = cache_[file];
  if (!c || c->exists != exists || (exists && !SameFile(c->st, st))) {
    auto fresh = std::make_unique<Cached>();
    std::string text;
    if (exists && ReadWholeFile(path, &text, &fresh->st)) {
      fresh->exists = true;
      fresh->hive = std::make_unique<WineHive>(std::move(text));
    } else {
      // unreadable is set only when the file exists but could not be read as a regular file.
      fresh->unreadable = exists;
      fresh->hive = std::make_unique<WineHive>(std::string());
    }
    c = std::move(fresh);
  }
  return f(*c->hive);
}

// The locking form of Sid; Sid itself assumes mutex_ is already held.
std::string WineRegistry::UserSid() {
  std::lock_guard<std::mutex> guard(mutex_);
  return Sid();
}

std::string WineRegistry::Sid() {
  const std::string relative = Read(kUserHive, [](const WineHive& h) { return h.RelativeTo(); });
  const HivePath base = BaseElements(relative);
  // The SID is the third element of user.reg's base line when the second element is User in any
  // case; otherwise the fixed default is used.
  if (base.size() == 3 && SameFolded(base[1], "User")) return FromUtf16(base[2]);
  return kDefaultSid;
}

// Must run with mutex_ held. Classes-root paths go under Software\Classes of the machine hive.
// Users-root paths must start with .Default or the current SID, and that element is then removed.
bool WineRegistry::Locate(RegistryRootId root, const std::string& key, Place* place) {
  HivePath path = SplitKey(key);
  switch (root) {
    case RegistryRootId::kLocalMachine:
      place->file = kMachineHive;
      break;
    case RegistryRootId::kClassesRoot:
      place->file = kMachineHive;
      path.insert(path.begin(), {u"Software", u"Classes"});
      break;
    case RegistryRootId::kCurrentUser:
      place->file = kUserHive;
      break;
    case RegistryRootId::kUsers:
      if (path.empty()) return false;
      if (SameFolded(path[0], ".Default")) {
        place->file = kDefaultUserHive;
      } else if (SameFolded(path[0], Sid())) {
        place->file = kUserHive;
      } else {
        return false;
      }
      path.erase(path.begin());
      break;
    default:
      return false;
  }
  place->path = std::move(path);
  // This also reads the hive, so afterwards the cache holds an entry for place->file.
  Read(place->file, [&](const WineHive& hive) {
    FollowLinks(hive, place);
    return 0;
  });
  return true;
}

void WineRegistry::FollowLinks(const WineHive& hive, Place* place) {
  const HivePath base = BaseElements(hive.RelativeTo());
  // At most eight links are followed, so a cycle of links still ends.
  for (int hops = 0; hops < 8; ++hops) {
    bool followed = false;
    // Prefixes are tried from the shortest, and after each replacement the search starts over on
    // the new path.
    for (size_t n = 1; n <= place->path.size() && !followed; ++n) {
      const HivePath prefix(place->path.begin(), place->path.begin() + static_cast<long>(n));
      const std::u16string target = hive.LinkTarget(prefix);
      if (target.empty()) continue;
      const HivePath t = SplitKey(FromUtf16(target));
      // Only a target inside this very hive is followed.
      if (base.empty() || t.size() < base.size()) return;
      for (size_t i = 0; i < base.size(); ++i) {
        if (CompareFolded(t[i], base[i]) != 0) return;
      }
      HivePath resolved(t.begin() + static_cast<long>(base.size()), t.end());
      resolved.insert(resolved.end(), place->path.begin() + static_cast<long>(n), place->path.end());
      place->path = std::move(resolved);
      followed = true;
    }
    if (!followed) return;
  }
}

bool WineRegistry::WriteAtomically(const std::string& file, const WineHive& hive) {
  const auto step = [this](int n) {
    if (step_hook_) step_hook_(n);
  };
  const std::string path = prefix_ + "/" + file;
  const std::string fresh = path + kNewSuffix;
  struct stat old {};
  // The new file keeps the old file's permission bits, or gets 0644 when there is no old file.
  const mode_t mode = stat(path.c_str(), &old) == 0 ? (old.st_mode & 07777) : 0644;
  // The steps let a hook see each stage: 1 before opening, 2 after the first piece, 3 before
  // fsync, 4 before rename, 5 after rename.
  step(1);
  // O_TRUNC discards anything left by an earlier interrupted write.
  const int fd = open(fresh.c_str(), O_WRONLY | O_CREAT | O_TRUNC | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const auto write_all = [fd](const char* p, size_t size) {
    while (size > 0) {
      const ssize_t n = write(fd, p, size);
      if (n < 0 && errno == EINTR) continue;
      if (n <= 0) return false;
      p += n;
      size -= static_cast<size_t>(n);
    }
    return true;
  };
  // The text goes out in pieces of a buffer, never whole in memory; the first piece (the
  // preamble) is written at once, so a stop after it leaves a partial new file.
  constexpr size_t kBuffer = 1 << 16;
  std::string buffer;
  buffer.reserve(kBuffer);
  bool ok = true, first = true;
  hive.Serialize([&](std::string_view piece) {
    buffer.append(piece);
    if (first || buffer.size() >= kBuffer) {
      ok = ok && write_all(buffer.data(), buffer.size());
      buffer.clear();
      if (first) step(2);
      first = false;
    }
  });
  ok = ok && write_all(buffer.data(), buffer.size());
  step(3);
  // Data is synced before the rename, so the hive's name is never switched to unwritten content;
  // close is attempted even after a failure.
  ok = ok && fsync(fd) == 0;
  ok = close(fd) == 0 && ok;
  step(4);
  ok = ok && rename(fresh.c_str(), path.c_str()) == 0;
  if (!ok) {
    // On any failure the temporary file is removed and the hive file is left as it was.
    unlink(fresh.c_str());
    return false;
  }
  step(5);
  // Syncing the directory makes the rename itself durable; a failure here is not reported.
  const int dir = open(prefix_.c_str(), O_RDONLY | O_DIRECTORY | O_CLOEXEC);
  if (dir >= 0) {
    fsync(dir);
    close(dir);
  }
  return true;
}

bool WineRegistry::Modify(RegistryRootId root, const std::string& key,
                          const std::function<bool(WineHive&, const HivePath&)>& change) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The flock serializes writers in other processes, while the mutex serializes only those in this
  // one.
  PrefixLock lock(prefix_);
  if (!lock.held()) return false;
  Place place;
  if (!Locate(root, key, &place)) return false;  // reads the hive as it is under the lock
  // Locate's Read left an entry for this file, so c is not null here.
  std::unique_ptr<Cached>& c = cache_[place.file];
  if (c->unreadable) return false;
  if (!c->exists) {
    // A new hive starts as Wine writes one, with the architecture of the prefix's others.
    std::string arch;
    // The architecture comes from the first hive that has one, else win64.
    for (const char* other : {kMachineHive, kUserHive, kDefaultUserHive}) {
      if (arch.empty()) arch = Read(other, [](const WineHive& h) { return h.Arch(); });
    }
    std::unique_ptr<Cached>& slot = cache_[place.file];
    slot->hive = std::make_unique<WineHive>(
        WineHive::Empty(RelativeToFor(place.file, Sid()), arch.empty() ? "win64" : arch));
  }
  // Removing the entry means a probe veto or a failed write leaves the next Read to reparse the
  // disk.
  std::unique_ptr<Cached> taken = std::move(cache_[place.file]);
  cache_.erase(place.file);  // until the write succeeds, the disk is the truth
  if (!change(*taken->hive, place.path)) {
    cache_[place.file] = std::move(taken);  // nothing to do (the usual case at start-up): no probe, no write
    return false;
  }
  // Only a change that would be written asks whether a wine server holds the hives; if one
  // does, the changed copy is dropped and the disk stays as it is.
  if (server_probe_(prefix_)) return false;
  if (!WriteAtomically(place.file, *taken->hive)) return false;
  // The new file's stat becomes the cached identity. If stat fails the entry stays absent, and the
  // next Read rereads.
  if (stat((prefix_ + "/" + place.file).c_str(), &taken->st) == 0) {
    taken->exists = true;
    cache_[place.file] = std::move(taken);
  }
  return true;
}

bool WineRegistry::CreateKey(RegistryRootId root, const std::string& key) {
  // Also succeeds when the key already existed, through the KeyExists fallback after Modify
  // declines.
  return Modify(root, key, [](WineHive& h, const HivePath& p) {
    return !h.KeyExists(p) && h.CreateKey(p, WineHive::NowTicks());
  }) || KeyExists(root, key);
}

bool WineRegistry::SetValue(RegistryRootId root, const std::string& key, const std::string& name,
                            const RegistryValue& value) {
  const std::u16string n = ToUtf16(name);
  return Modify(root, key, [&](WineHive& h, const HivePath& p) {
    RegistryValue old;
    // Equal type and data means nothing is written; the fallback then reports success because the
    // stored value already matches.
    if (h.GetValue(p, n, &old) && old.type == value.type && old.data == value.data) return false;
    return h.SetValue(p, n, value, WineHive::NowTicks());
  }) || [&] {
    // Runs after Modify has released the mutex, since GetValue takes it again; it also reports
    // success after a vetoed write if the disk already matches.
    const std::optional<RegistryValue> now = GetValue(root, key, name);
    return now && now->type == value.type && now->data == value.data;
  }();
}

std::optional<RegistryValue> WineRegistry::GetValue(RegistryRootId root, const std::string& key,
                                                    const std::string& name) {
  std::lock_guard<std::mutex> guard(mutex_);
  Place place;
  if (!Locate(root, key, &place)) return std::nullopt;
  return Read(place.file, [&](const WineHive& h) -> std::optional<RegistryValue> {
    RegistryValue v;
    if (!h.GetValue(place.path, ToUtf16(name), &v)) return std::nullopt;
    return v;
  });
}

bool WineRegistry::DeleteValue(RegistryRootId root, const std::string& key, const std::string& name) {
  const std::u16string n = ToUtf16(name);
  return Modify(root, key, [&](WineHive& h, const HivePath& p) { return h.DeleteValue(p, n, WineHive::NowTicks()); });
}

bool WineRegistry::DeleteKey(RegistryRootId root, const std::string& key) {
  // The hive's root itself cannot be deleted.
  if (SplitKey(key).empty()) return false;
  return Modify(root, key, [](WineHive& h, const HivePath& p) { return h.DeleteKey(p, WineHive::NowTicks()); });
}

bool WineRegistry::KeyExists(RegistryRootId root, const std::string& key) {
  std::lock_guard<std::mutex> guard(mutex_);
  // The users root always exists, and its subkeys are exactly .Default and the current SID.
  if (root == RegistryRootId::kUsers && SplitKey(key).empty()) return true;
  Place place;
  if (!Locate(root, key, &place)) return false;
  return Read(place.file, [&](const WineHive& h) { return h.KeyExists(place.path); });
}

std::vector<std::string> WineRegistry::SubKeys(RegistryRootId root, const std::string& key) {
  std::lock_guard<std::mutex> guard(mutex_);
  if (root == RegistryRootId::kUsers && SplitKey(key).empty()) return {".Default", Sid()};
  Place place;
  if (!Locate(root, key, &place)) return {};
  return Read(place.file, [&](const WineHive& h) {
    std::vector<std::string> names;
    for (const std::u16string& n : h.SubKeys(place.path)) names.push_back(FromUtf16(n));
    return names;
  });
}

std::vector<RegistryEntry> WineRegistry::Values(RegistryRootId root, const std::string& key) {
  std::lock_guard<std::mutex> guard(mutex_);
  Place place;
  if (!Locate(root, key, &place)) return {};
  return Read(place.file, [&](const WineHive& h) {
    std::vector<RegistryEntry> out;
    for (auto& [n, v] : h.Values(place.path)) out.push_back({FromUtf16(n), std::move(v)});
    return out;
  });
}

// Resolves the prefix, then scans numeric /proc entries whose comm starts with wineserver. It
// returns true when any of their open descriptors links to the canonical prefix path, and skips
// processes whose fd folder cannot be opened.
bool WineServerHoldsPrefix(const std::string& prefix) {
  char canonical[PATH_MAX];
  if (!realpath(prefix.c_str(), canonical)) return false;
  std::unique_ptr<DIR, int (*)(DIR*)> proc(opendir("/proc"), closedir);
  if (!proc) return false;
  while (dirent* e = readdir(proc.get())) {
    if (e->d_name[0] < '0' || e->d_name[0] > '9') continue;
    const std::string base = std::string("/proc/") + e->d_name;
    std::ifstream comm(base + "/comm");
    std::string name;
    std::getline(comm, name);
    if (name.rfind("wineserver", 0) != 0) continue;
    std::unique_ptr<DIR, int (*)(DIR*)> fds(opendir((base + "/fd").c_str()), closedir);
    if (!fds) continue;
    while (dirent* f = readdir(fds.get())) {
      char target[PATH_MAX];
      // readlink does not NUL-terminate, so the target is built from its returned length.
      const ssize_t n = readlink((base + "/fd/" + f->d_name).c_str(), target, sizeof(target) - 1);
      if (n > 0 && std::string(target, static_cast<size_t>(n)) == canonical) return true;
    }
  }
  return false;
}

}  // namespace zefo
