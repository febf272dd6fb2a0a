// What zefo-cli's scans leave in the user's scan history.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "cli/cli_context.h"
#include "detection/detection_record.h"
#include "history/history_recorder.h"
#include "history/scan_history.h"

namespace zefo {

struct CliScanSummary {
  ScanKind kind = ScanKind::kCommandLine;
  int64_t start_ms = 0;
  std::vector<std::string> targets;  // machine paths
  uint64_t scanned = 0, ignored = 0, excluded = 0, skipped = 0;
  std::vector<DetectionRecord> rows;  // machine paths
  std::vector<std::string> actions;   // per row, when a fix ran: "quarantined", "deleted" or empty
};

// Records the scan; a history that cannot be used is said on stderr and the scan goes on.
void RecordCliScan(CliContext& ctx, const CliScanSummary& scan);
// The recorder of the command line's scans and actions into a history (machine paths).
HistoryRecorder CliRecorder(CliContext& ctx, ScanHistory* history);

}  // namespace zefo
