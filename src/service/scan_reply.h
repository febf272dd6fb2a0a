// One reply of a scan command, typed: what the scan found is said by its kind, and its text
// is made here, in the clamd protocol's words ("PATH: NAME FOUND", "PATH: OK",
// "PATH: MESSAGE ERROR", "PATH: Excluded"). SCANROWS lines (rows, skips, summaries) are the
// service's own protocol and travel as written.
#pragma once

#include <string>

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

}  // namespace zefo
