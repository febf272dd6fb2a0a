#include "service/path_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <cerrno>
#include <cstring>
#include <memory>
#include <utility>
#include <vector>

#include "core/walk_memo.h"
#include "scan/scan_outcome.h"
#include "scan/walker.h"
#include "service/tree_walk.h"
#include "unpack/content_kind.h"

namespace zefo {
namespace {

using Target = WalkItem;

// One command's walk: what it found, and whether it is to stop.
class Walk {
 public:
  Walk(const ScanScope& scope, CommandKind kind) : scope_(scope), kind_(kind), memo_(scope.fs) {}

  void Folder(const Target& folder) {
    WalkCalls calls;
    calls.stop = [this] { return Stopped(); };
    calls.identities = scope_.engine->pipeline->environment().cache != nullptr;
    if (scope_.exclusions) calls.leaves_out = [this](const Target& t) { return scope_.exclusions->Excludes(t.host); };
    calls.excluded = [this](const Target& t) { Skip(t); };
    calls.unreadable = [this](const Target& f, const Status&) { Error(f.host, "Access denied"); };
    calls.file = [this](const Target& f) {
      if (!group_) return File(f);
      chunk_.push_back(f);
      if (chunk_.size() == kChunkFiles) Hand();
    };
    Walker(scope_.fs, std::move(calls)).WalkFolder(folder);
  }

  // Checks one file and gives its lines; false when it could not be read.
  void File(const Target& f) {
    if (faccessat(AT_FDCWD, f.host.c_str(), R_OK, AT_EACCESS) != 0) {
      Error(f.host, errno == ENOENT ? "No such file or folder" : "Access denied");
      return;
    }
    if (scope_.tally) ++scope_.tally->scanned;
    std::vector<SkipReason> skipped;
    std::vector<std::string> names = CheckFileNames(*scope_.engine, f.machine, &memo_, Entry::kFile, &skipped,
                                                    f.identified ? &f.identity : nullptr);
    if (scope_.tally && !skipped.empty()) ++scope_.tally->skipped;
    if (scope_.alert_exceeds_max) {
      for (SkipReason reason : skipped) names.push_back(LimitsExceededName(reason));
    }
    if (names.empty()) return;
    found_ = true;
    if (scope_.tally) scope_.tally->Detected(f.host, names.front());
    if (kind_ == CommandKind::kAllMatchScan) {
      for (const std::string& n : names) scope_.reply(ScanReply::Found(f.host, n));
    } else {
      scope_.reply(ScanReply::Found(f.host, names.front()));
    }
  }

  bool Excluded(const Target& t) {
    if (!scope_.exclusions || !scope_.exclusions->Excludes(t.host)) return false;
    Skip(t);
    return true;
  }

  void Skip(const Target& t) {
    if (scope_.tally) ++scope_.tally->excluded;
    scope_.reply(ScanReply::Excluded(t.host));
  }

  void Error(const std::string& host, const std::string& why) {
    failed_ = true;
    scope_.reply(ScanReply::Error(host, why));
  }

  // MULTISCAN: the folder's files go to the pool's workers in chunks.
  void Spread(const Target& folder) {
    WorkPool::Group group(scope_.pool);
    group_ = &group;
    Folder(folder);
    Hand();
    group.Wait();
    group_ = nullptr;
  }

  bool found() const { return found_; }
  bool failed() const { return failed_; }

 private:
  static constexpr size_t kChunkFiles = 32;

  // SCAN and ALLMATCHSCAN end a folder's walk at the first detection.
  bool Stopped() const {
    if (scope_.cancelled && scope_.cancelled()) return true;
    return found_ && (kind_ == CommandKind::kScan || kind_ == CommandKind::kAllMatchScan);
  }

  void Hand() {
    if (chunk_.empty()) return;
    group_->Run([this, files = std::move(chunk_)] {
      std::unique_ptr<FsIdentityScope> as;
      if (scope_.identity) {
        as = std::make_unique<FsIdentityScope>(*scope_.identity);
        if (!as->ok()) {
          for (const Target& f : files) Error(f.host, "Access denied");
          return;
        }
      }
      for (const Target& f : files) {
        if (scope_.cancelled && scope_.cancelled()) return;
        File(f);
      }
    });
    chunk_.clear();
  }

  const ScanScope& scope_;
  const CommandKind kind_;
  WalkMemo memo_;
  std::atomic<bool> found_{false}, failed_{false};
  WorkPool::Group* group_ = nullptr;
  std::vector<Target> chunk_;
};

}  // namespace

void ScanPath(const ScanScope& scope, CommandKind kind, const std::string& path) {
  if (path.empty() || path[0] != '/') {
    scope.reply(ScanReply::Error(path, "Not an absolute path"));
    return;
  }
  Target top;
  top.host = TidyHostPath(path);
  top.machine = scope.fs->ToMachinePath(path);
  Walk walk(scope, kind);
  if (walk.Excluded(top)) return;
  struct stat st;
  if (stat(top.host.c_str(), &st) != 0) {
    walk.Error(top.host, errno == EACCES ? "Access denied" : errno == ENOENT || errno == ENOTDIR
                                                                 ? "No such file or folder"
                                                                 : std::strerror(errno));
    return;
  }
  if (top.machine.empty()) {
    walk.Error(top.host, "Not on a drive of the machine");
    return;
  }
  if (S_ISDIR(st.st_mode)) {
    if (faccessat(AT_FDCWD, top.host.c_str(), R_OK | X_OK, AT_EACCESS) != 0) {
      walk.Error(top.host, "Access denied");
      return;
    }
    if (kind == CommandKind::kMultiScan && scope.pool) {
      walk.Spread(top);
    } else {
      walk.Folder(top);
    }
  } else if (S_ISREG(st.st_mode)) {
    walk.File(top);
  } else {
    walk.Error(top.host, "Not a regular file or folder");
    return;
  }
  if (!walk.found() && !walk.failed()) scope.reply(ScanReply::Clean(top.host));
}

std::string DescriptorCheckPath(int fd, bool use_own_name, const std::string& names_folder) {
  if (use_own_name) {
    char target[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
    if (n > 1 && target[0] == '/') {
      const std::string path(target, static_cast<size_t>(n));
      const std::string base = path.substr(path.rfind('/') + 1);
      const bool plain = !base.empty() && path.find(" (deleted)") == std::string::npos &&
                         path.find('\\') == std::string::npos &&
                         std::all_of(path.begin(), path.end(), [](char c) { return static_cast<unsigned char>(c) >= 0x20; });
      if (plain) return path;
    }
  }
  unsigned char head[kKindHeadBytes] = {};
  const ssize_t got = pread(fd, head, sizeof(head), 0);
  std::string name = "stream";
  if (got >= 2 && ((head[0] == 'P' && head[1] == 'K') || (head[0] == 0x1F && head[1] == 0x8B))) name += ".zip";
  else if (got >= 262 && std::memcmp(head + 257, "ustar", 5) == 0) name += ".tar";
  else if (got > 0) name = NameForKind(name, KindOfContent({reinterpret_cast<const char*>(head), static_cast<size_t>(got)}));
  return names_folder + "/" + name;
}

void ScanDescriptor(const ScanScope& scope, int fd, const std::string& label, bool use_own_name) {
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    scope.reply(ScanReply::Error(label, "Not a regular file"));
    return;
  }
  const int flags = fcntl(fd, F_GETFL);
#ifdef O_PATH
  const bool path_only = flags != -1 && (flags & O_PATH) == O_PATH;
#else
  const bool path_only = false;
#endif
  if (flags == -1 || path_only || (flags & O_ACCMODE) == O_WRONLY) {
    scope.reply(ScanReply::Error(label, "Not open for reading"));
    return;
  }
  char probe;
  if (pread(fd, &probe, 1, 0) < 0) {
    scope.reply(ScanReply::Error(label, "The file cannot be read"));
    return;
  }
  // The checks read the descriptor itself, under the name they go by.
  const std::string machine = scope.fs->ToMachinePath(DescriptorCheckPath(fd, use_own_name, scope.names_folder));
  DescriptorFileSystem::Binding bind(scope.descriptors, machine, fd);
  WalkMemo memo(scope.fs);
  const std::vector<std::string> names = CheckFileNames(*scope.engine, machine, &memo);
  scope.reply(names.empty() ? ScanReply::Clean(label) : ScanReply::Found(label, names.front()));
}

}  // namespace zefo
