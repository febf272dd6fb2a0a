// The path commands (SCAN, CONTSCAN, MULTISCAN, ALLMATCHSCAN) and the descriptor scans: what
// they check and the reply lines they give, "PATH: NAME FOUND", "PATH: OK",
// "PATH: MESSAGE ERROR" and "PATH: Excluded". Paths in replies are host paths as the client
// wrote them, below a folder joined with "/"; an archive's hit names the archive.
#pragma once

#include <atomic>
#include <functional>
#include <mutex>
#include <utility>
#include <vector>
#include <string>

#include "core/exclusions.h"
#include "platform/file_system.h"
#include "scan/scan_job.h"
#include "service/command.h"
#include "service/descriptor_file_system.h"
#include "service/peer_identity.h"
#include "service/scan_engine.h"
#include "service/scan_reply.h"
#include "service/work_pool.h"

namespace zefo {

// What one scan met, for the history. Thread-safe.
struct ScanTally {
  std::atomic<uint64_t> scanned{0}, excluded{0};
  std::atomic<uint64_t> skipped{0};  // files not fully scanned
  std::mutex mu;
  std::vector<std::pair<std::string, std::string>> detections;  // host path, name
  void Detected(const std::string& path, const std::string& name) {
    std::lock_guard lock(mu);
    detections.emplace_back(path, name);
  }
};

struct ScanScope {
  const EngineGeneration* engine = nullptr;
  FileSystem* fs = nullptr;
  const Exclusions* exclusions = nullptr;
  WorkPool* pool = nullptr;                 // MULTISCAN spreads a folder's files over its workers
  const PeerCredentials* identity = nullptr;  // taken by each worker a MULTISCAN uses; null: none
  std::function<void(const ScanReply& reply)> reply;  // one reply; called from any worker
  std::function<bool()> cancelled;                    // the client is gone or the service stops
  // Serves descriptors to the checks under a name; its folder (host path) is private.
  DescriptorFileSystem* descriptors = nullptr;
  std::string names_folder;
  ScanTally* tally = nullptr;  // none: nothing is counted
  bool alert_exceeds_max = false;  // a file not fully scanned is a Heuristics.Limits.Exceeded detection
};

// Runs a path command on path (as sent) as one scan job, its replies a view of the job's
// outcomes (PathReplies); the calling thread already has the client's identity.
void ScanPath(const ScanScope& scope, CommandKind kind, const std::string& path);

// The scan job of a path command or SCANROWS: the scope's file system, exclusions and stop,
// each file checked by pipeline at entry (none once the client is gone).
ScanJobSetup ServiceJobSetup(const ScanScope& scope, VerdictPipeline* pipeline, Entry entry);
// Adds a job's counts to the history's tally (none: nothing is counted).
void TallyCounts(const ScanCounts& counts, ScanTally* tally);

// Checks the regular file open as fd (a stream kept by the service, or a descriptor the
// client passed) and gives one line: "LABEL: NAME FOUND", "LABEL: OK" or an error. The checks
// that go by the file's name see the name the descriptor's file has (a passed file) or, for
// bytes without a name, "stream" with the extension of the kind its first bytes show.
void ScanDescriptor(const ScanScope& scope, int fd, const std::string& label, bool use_own_name);

// The host path the checks see for a descriptor's file: its own path when use_own_name and it
// has a plain one, else "stream" in names_folder with ".zip" (ZIP or GZIP bytes), ".tar" (a
// ustar header) or the extension its first bytes show (KindOfContent: ".lnk", ".vbs", ".htm",
// ...; "autorun.inf" for an autorun file).
std::string DescriptorCheckPath(int fd, bool use_own_name, const std::string& names_folder);

}  // namespace zefo
