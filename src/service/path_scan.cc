/*
 * Runs the path commands and the descriptor scans for a client. ScanPath checks and tidies the top
 * path, picks a pipeline (a copy with all_match set for ALLMATCHSCAN) and builds a scan job from
 * ServiceJobSetup. Each file outcome becomes replies through PathReplies, and OK comes last only
 * when nothing was found or failed. ScanDescriptor checks that the descriptor is a readable
 * regular file, binds it in the descriptor file system under the name DescriptorCheckPath gives,
 * and runs the engine's name checks on it. The scope's cancelled callback is consulted both before
 * each check and by the walk's stop.
 */
#include "service/path_scan.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>
#include <memory>
#include <optional>
#include <utility>
#include <vector>

#include "core/walk_memo.h"
#include "scan/scan_outcome.h"
#include "service/tree_walk.h"
#include "service/worker_helpers.h"
#include "unpack/content_kind.h"

namespace zefo {

ScanJobSetup ServiceJobSetup(const ScanScope& scope, VerdictPipeline* pipeline, Entry entry) {
  ScanJobSetup s;
  s.fs = scope.fs;
  s.identities = pipeline->environment().cache != nullptr;
  // The lambda captures pipeline, entry and the cancelled callback by value, so it does not refer
  // back to scope; a file whose identity was found passes it on, any other passes null.
  s.check = [pipeline, entry, cancelled = scope.cancelled](const PoolFile& f, ResultSink* sink) {
    if (cancelled && cancelled()) return;  // what was handed in is not read for a client gone
    pipeline->Check(f.path, entry, sink, f.memo, f.identified ? &f.identity : nullptr);
  };
  if (scope.exclusions) {
    s.leaves_out = [exclusions = scope.exclusions](const WalkItem& item) { return exclusions->Excludes(item.host); };
  }
  // With no cancelled callback the job never stops on its own; with one, it stops as soon as the
  // callback returns true.
  s.stop = [cancelled = scope.cancelled] { return cancelled && cancelled(); };
  return s;
}

void TallyCounts(const ScanCounts& counts, ScanTally* tally) {
  if (!tally) return;
  tally->scanned += counts.scanned;
  tally->excluded += counts.excluded;
  tally->skipped += counts.not_fully_scanned;
}

void ScanPath(const ScanScope& scope, CommandKind kind, const std::string& path) {
  // Only absolute paths are taken; an empty path or a relative one such as "tmp/a" gets one error
  // reply and no scan.
  if (path.empty() || path[0] != '/') {
    scope.reply(ScanReply::Error(path, "Not an absolute path"));
    return;
  }
  WalkItem top;
  top.host = TidyHostPath(path);
  top.machine = scope.fs->ToMachinePath(path);
  // ALLMATCHSCAN asks the stages for every name.
  VerdictPipeline* pipeline = scope.engine->pipeline.get();
  // every owns the ALLMATCHSCAN pipeline for the length of this call, and pipeline points into it,
  // so it must outlive the job below.
  std::optional<VerdictPipeline> every;
  const bool all_match = kind == CommandKind::kAllMatchScan;
  if (all_match) {
    PipelineEnvironment env = pipeline->environment();
    env.stage_options.all_match = true;
    pipeline = &every.emplace(std::move(env));
  }
  ScanJobSetup setup = ServiceJobSetup(scope, pipeline, Entry::kFile);
  // Copied before setup is moved into the job, so the top path can still be tested against the
  // exclusions here.
  const std::function<bool(const WalkItem&)> excludes = setup.leaves_out;
  // MULTISCAN checks on the service's workers; the others on this thread, so that SCAN and
  // ALLMATCHSCAN end a folder's walk at its first file named.
  std::unique_ptr<WorkerHelpers> helpers;
  if (kind == CommandKind::kMultiScan && scope.pool) {
    helpers = std::make_unique<WorkerHelpers>(scope.pool, scope.identity);
    setup.helpers = helpers.get();
  }
  const bool ends_at_found = kind == CommandKind::kScan || all_match;
  bool found = false, failed = false;
  // Wraps the first stop: SCAN and ALLMATCHSCAN end the walk once found turns true, and every
  // command ends on cancellation; found is captured by reference and set in the outcome callback
  // below.
  setup.stop = [&found, ends_at_found, cancelled = setup.stop] { return (ends_at_found && found) || cancelled(); };
  // One outcome may give several replies; found and failed record whether any was a detection or
  // an error, and each detection also goes to the tally before it is sent.
  setup.outcome = [&](const FileOutcome& o) {
    for (const ScanReply& r : PathReplies(o, all_match, scope.alert_exceeds_max)) {
      found = found || r.kind == ReplyKind::kFound;
      failed = failed || r.kind == ReplyKind::kError;
      if (r.kind == ReplyKind::kFound && scope.tally) scope.tally->Detected(r.subject, r.detail);
      scope.reply(r);
    }
  };
  const auto fail = [&](const std::string& why) { scope.reply(ScanReply::Error(top.host, why)); };
  bool folder = false;
  // An excluded top path skips the checks below; the job still receives it, and no OK reply is
  // given for it.
  const bool excluded = excludes && excludes(top);
  if (!excluded) {
    struct stat st;
    if (stat(top.host.c_str(), &st) != 0) {
      // errno maps to fixed messages: EACCES to "Access denied", ENOENT or ENOTDIR to "No such
      // file or folder", anything else to the system's own text.
      return fail(errno == EACCES                      ? "Access denied"
                  : errno == ENOENT || errno == ENOTDIR ? "No such file or folder"
                                                        : std::strerror(errno));
    }
    // Tested after stat, so a missing path is told by its errno first; an existing path without a
    // machine path is refused.
    if (top.machine.empty()) return fail("Not on a drive of the machine");
    folder = S_ISDIR(st.st_mode);
    if (!folder && !S_ISREG(st.st_mode)) return fail("Not a regular file or folder");
    // A folder also needs read and search permission for the effective identity, or the walk could
    // neither list nor enter it.
    if (folder && faccessat(AT_FDCWD, top.host.c_str(), R_OK | X_OK, AT_EACCESS) != 0) return fail("Access denied");
  }
  top.folder = folder;
  {
    // job.counts() is read once Scan returns; the tally gets the scanned, excluded and
    // not-fully-scanned counts.
    ScanJob job(std::move(setup));
    job.Scan(top, folder);
    TallyCounts(job.counts(), scope.tally);
  }
  // OK is sent only when the top path was not excluded and no reply was a detection or an error.
  if (!excluded && !found && !failed) scope.reply(ScanReply::Clean(top.host));
}

// Returns the host path the checks name the file by. For example fd 7 open on "/home/u/a.doc"
// gives that path when use_own_name is set; a deleted file, whose link ends in " (deleted)", or a
// path holding a backslash or a control byte falls through to "stream" naming.
std::string DescriptorCheckPath(int fd, bool use_own_name, const std::string& names_folder) {
  if (use_own_name) {
    char target[4096];
    const ssize_t n = readlink(("/proc/self/fd/" + std::to_string(fd)).c_str(), target, sizeof(target) - 1);
    // readlink does not end the text with a zero, so the string is built from n; n > 1 with a
    // leading slash rules out the root alone and targets that are not paths.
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
  // pread at offset 0 leaves the descriptor's file offset where it was.
  const ssize_t got = pread(fd, head, sizeof(head), 0);
  std::string name = "stream";
  // GZIP bytes (0x1F 0x8B) are named ".zip" like PK ones; the ustar mark sits at offset 257, so
  // 262 bytes are needed to see it.
  if (got >= 2 && ((head[0] == 'P' && head[1] == 'K') || (head[0] == 0x1F && head[1] == 0x8B))) name += ".zip";
  else if (got >= 262 && std::memcmp(head + 257, "ustar", 5) == 0) name += ".tar";
  else if (got > 0) name = NameForKind(name, KindOfContent({reinterpret_cast<const char*>(head), static_cast<size_t>(got)}));
  return names_folder + "/" + name;
}

void ScanDescriptor(const ScanScope& scope, int fd, const std::string& label, bool use_own_name) {
  struct stat st;
  // A failed fstat and a file that is not regular, such as a pipe, give the same error.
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
  // The checks cannot read a descriptor open write-only or only as a path; -1 from fcntl means the
  // descriptor is not valid.
  if (flags == -1 || path_only || (flags & O_ACCMODE) == O_WRONLY) {
    scope.reply(ScanReply::Error(label, "Not open for reading"));
    return;
  }
  char probe;
  // A one-byte read at offset 0 proves the descriptor reads; an empty file returns 0 and still
  // passes.
  if (pread(fd, &probe, 1, 0) < 0) {
    scope.reply(ScanReply::Error(label, "The file cannot be read"));
    return;
  }
  // The checks read the descriptor itself, under the name they go by.
  const std::string machine = scope.fs->ToMachinePath(DescriptorCheckPath(fd, use_own_name, scope.names_folder));
  // The binding lets the checks below find fd under machine through scope.fs.
  DescriptorFileSystem::Binding bind(scope.descriptors, machine, fd);
  WalkMemo memo(scope.fs);
  const std::vector<std::string> names = CheckFileNames(*scope.engine, machine, &memo);
  // Only the first name is reported, even when the checks return several.
  scope.reply(names.empty() ? ScanReply::Clean(label) : ScanReply::Found(label, names.front()));
}

}  // namespace zefo
