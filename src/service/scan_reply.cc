#include "service/scan_reply.h"

namespace zefo {

std::string ReplyText(const ScanReply& r) {
  switch (r.kind) {
    case ReplyKind::kFound: return r.subject + ": " + r.detail + " FOUND";
    case ReplyKind::kClean: return r.subject + ": OK";
    case ReplyKind::kError: return r.subject + ": " + r.detail + ". ERROR";
    case ReplyKind::kExcluded: return r.subject + ": Excluded";
    case ReplyKind::kRowLine: return r.subject;
  }
  return r.subject;
}

}  // namespace zefo
