// The one place where a finished scan becomes an entry of the scan history, whichever door
// it came through (the scanner page, the command line, a schedule, the service, on-access):
// its start and end, kind, targets, counts (the files not fully scanned among them) and each
// detection with what was already done to it.
#pragma once

#include <functional>
#include <string>
#include <vector>

#include "history/scan_history.h"
#include "platform/clock.h"
#include "scan/scanner_page.h"

namespace zefo {

class HistoryRecorder {
 public:
  // history: none records nothing. host_path: the host path of a path as the door names
  // it (an archive member's keeps its "|> " part); none: the door's paths are host paths.
  HistoryRecorder(ScanHistory* history, Clock* clock, std::function<std::string(const std::string&)> host_path = {});

  // Records a finished scan: the summary's start and end (an end of 0 is now by the clock),
  // targets, counts and detections in their order, actions[i] being what was already done
  // to detections[i] (a fix run at the scan's end; missing or empty: nothing). The entry's
  // id, or 0 when it could not be written.
  int64_t Record(ScanKind kind, const ScanSummary& summary, const std::vector<std::string>& actions = {});
  // A detection the protection made as a file was used: a scan of that one file, begun and
  // ended now.
  int64_t RecordDetection(ScanKind kind, const std::string& path, const std::string& name, const std::string& action);
  // An action taken later ("quarantined", "deleted", "ignored", "restored") on the newest
  // detection of a path; false when none is recorded.
  bool SetAction(const std::string& path, const std::string& action);

 private:
  std::string Host(const std::string& path) const { return host_path_ ? host_path_(path) : path; }

  ScanHistory* history_;
  Clock* clock_;
  std::function<std::string(const std::string&)> host_path_;
};

}  // namespace zefo
