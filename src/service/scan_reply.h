// One reply of a scan command, typed: what the scan found is said by its kind, and its text
// is made here, in the clamd protocol's words ("PATH: NAME FOUND", "PATH: OK",
// "PATH: MESSAGE ERROR", "PATH: Excluded"). SCANROWS lines (rows, skips, summaries) are the
// service's own protocol and travel as written.
#pragma once

#include <string>
#include <vector>

#include "scan/scan_outcome.h"

namespace zefo {

enum class ReplyKind { kFound, kClean, kError, kExcluded, kRowLine };

struct ScanReply {
  ReplyKind kind;
  std::string subject;  // the path or label the reply is about; a row line's whole text
  std::string detail;   // the detection's name (found) or the message (error, without its ". ")

  static ScanReply Found(std::string subject, std::string name) {
    return {ReplyKind::kFound, std::move(subject), std::move(name)};
  }
  static ScanReply Clean(std::string subject) { return {ReplyKind::kClean, std::move(subject), {}}; }
  static ScanReply Error(std::string subject, std::string message) {
    return {ReplyKind::kError, std::move(subject), std::move(message)};
  }
  static ScanReply Excluded(std::string subject) { return {ReplyKind::kExcluded, std::move(subject), {}}; }
  static ScanReply RowLine(std::string line) { return {ReplyKind::kRowLine, std::move(line), {}}; }
};

// The reply's line as the client reads it.
std::string ReplyText(const ScanReply& reply);

// What a path command (SCAN, CONTSCAN, MULTISCAN, ALLMATCHSCAN) replies for one outcome of its
// scan job, about the file's host path (an archive's objects name the archive): its names,
// the first or every one (detections first, then with alert_exceeds_max
// Heuristics.Limits.Exceeded.REASON for each object not fully scanned); "Access denied" for a
// file or folder that cannot be read; "Excluded" for what the exclusions leave out. A clean
// or ignored file, and one not fully scanned without the alert, give none.
std::vector<ScanReply> PathReplies(const FileOutcome& outcome, bool every_name, bool alert_exceeds_max);

}  // namespace zefo
