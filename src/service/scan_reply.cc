/*
 * Turns typed scan replies into clamd-style lines. It also maps one file's outcome to the lines a
 * path command sends: an exclusion line, or an access error followed by detection and limit names.
 */
#include "service/scan_reply.h"

#include <utility>

namespace zefo {

std::string ReplyText(const ScanReply& r) {
  switch (r.kind) {
    case ReplyKind::kFound: return r.subject + ": " + r.detail + " FOUND";
    case ReplyKind::kClean: return r.subject + ": OK";
    case ReplyKind::kError: return r.subject + ": " + r.detail + ". ERROR";
    case ReplyKind::kExcluded: return r.subject + ": Excluded";
    case ReplyKind::kRowLine: return r.subject;
  }
  // Reached only for a kind value outside the enum's members.
  return r.subject;
}

std::vector<ScanReply> PathReplies(const FileOutcome& o, bool every_name, bool alert_exceeds_max) {
  std::vector<ScanReply> out;
  const std::string& host = o.file.host;
  if (o.outcome == Outcome::kExcluded) out.push_back(ScanReply::Excluded(host));
  // An excluded outcome returns here with its single line; clean and ignored outcomes give
  // nothing.
  if (o.outcome != Outcome::kFound && o.outcome != Outcome::kNotFullyScanned) return out;
  std::vector<std::string> names;
  for (const ObjectOutcome& object : o.objects) {
    if (!object.skipped) names.push_back(object.row.name);
  }
  bool unreadable = false;
  for (const ObjectOutcome& object : o.objects) {
    if (!object.skipped) continue;
    if (object.reason == SkipReason::kUnreadable) unreadable = true;
    else if (alert_exceeds_max) names.push_back(LimitsExceededName(object.reason));
  }
  if (unreadable) out.push_back(ScanReply::Error(host, "Access denied"));
  // With every_name off, only the first name survives. That name is a detection whenever the file
  // had one, because detections are queued before limit names.
  if (!every_name && names.size() > 1) names.resize(1);
  for (std::string& name : names) out.push_back(ScanReply::Found(host, std::move(name)));
  return out;
}

}  // namespace zefo
