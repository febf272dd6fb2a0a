/*
 * Runs one scanning request with the engine generation current at its start: INSTREAM and FILDES
 * as descriptor scans, the path commands under the read rule and then recorded in the history. The
 * scope's reply wraps the caller's, logging each detection before handing it on.
 */
#include "service/request_runner.h"

#include "history/history_recorder.h"
#include "service/path_scan.h"
#include "service/row_scan.h"

namespace zefo {
namespace {

bool IsPathCommand(CommandKind k) {
  return k == CommandKind::kScan || k == CommandKind::kContScan || k == CommandKind::kMultiScan ||
         k == CommandKind::kAllMatchScan || k == CommandKind::kScanRows;
}

void RunPathCommand(const ScanScope& scope, const Request& r) {
  if (r.kind == CommandKind::kScanRows) {
    ScanRows(scope, r.path);
  } else {
    ScanPath(scope, r.kind, r.path);
  }
}

}  // namespace

void RequestRunner::Run(const Request& r, const PeerCredentials& peer, bool local,
                        const std::function<void(const ScanReply&)>& reply,
                        const std::function<bool()>& cancelled) const {
  // Holding the shared pointer keeps this generation alive for the whole request, so the raw
  // pointers put in scope stay valid even if another database is loaded meanwhile.
  const std::shared_ptr<const EngineGeneration> engine = env_.engine->Current();
  ScanScope scope;
  scope.engine = engine.get();
  scope.fs = &env_.engine->fs();
  scope.exclusions = &engine->exclusions;
  scope.pool = env_.pool;
  scope.names_folder = env_.names_folder;
  scope.descriptors = env_.descriptors;
  scope.alert_exceeds_max = env_.config->alert_exceeds_max;
  // Captures by reference; scope is used only inside Run, while reply and env_ are alive.
  scope.reply = [&](const ScanReply& one) {
    if (one.kind == ReplyKind::kFound) env_.log->Line(ReplyText(one));
    reply(one);
  };
  scope.cancelled = cancelled;
  if (r.kind == CommandKind::kInstream) {
    ScanDescriptor(scope, r.fd.get(), "stream", false);
  } else if (r.kind == CommandKind::kFildes) {
    // FILDES labels its reply with the descriptor number, for example "fd[9]", and names the file
    // by its own path.
    ScanDescriptor(scope, r.fd.get(), "fd[" + std::to_string(r.fd.get()) + "]", true);
  } else if (IsPathCommand(r.kind)) {
    ScanTally tally;
    scope.tally = &tally;
    const int64_t start = SystemClock()->NowUnixMs();
    // The scan opens files as the client would.
    PeerCredentials who;
    // Whatever the reading, the history below records the request, with zero counts when access
    // was refused.
    switch (HowServiceReadsFor(peer, local, &who)) {
      case PeerReading::kAsService:
        RunPathCommand(scope, r);
        break;
      case PeerReading::kAsPeer: {
        // The identity is taken on this thread and given back when the case block ends;
        // scope.identity lets MULTISCAN workers take it too.
        FsIdentityScope as(who);
        scope.identity = &who;
        if (as.ok()) {
          RunPathCommand(scope, r);
        } else {
          scope.reply(ScanReply::Error(r.path, "Access denied"));
        }
        break;
      }
      case PeerReading::kNothing:
        scope.reply(ScanReply::Error(r.path, "Access denied"));
        break;
    }
    ScanSummary s;
    s.start_ms = start;
    // For SCANROWS the recorded target is the text after the first blank, dropping the options
    // word: "0101f /tmp/x" records "/tmp/x".
    s.targets = {r.kind == CommandKind::kScanRows ? r.path.substr(r.path.find(' ') + 1) : r.path};
    s.scanned = tally.scanned, s.excluded = tally.excluded, s.skipped = tally.skipped;
    for (const auto& [path, name] : tally.detections) s.detections.push_back({name, path, ""});
    HistoryRecorder(env_.history, SystemClock()).Record(ScanKind::kService, s);
  }
}

}  // namespace zefo
