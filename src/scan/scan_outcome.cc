/*
 * Folds the rows the verdict pipeline gave one file into a typed FileOutcome, and names
 * limits-exceeded detections from a skip reason.
 */
#include "scan/scan_outcome.h"

#include "detection/pipeline.h"

namespace zefo {

std::string LimitsExceededName(SkipReason reason) {
  return std::string("Heuristics.Limits.Exceeded.") + SkipReasonName(reason);
}

FileOutcome OutcomeOfRows(const WalkItem& file, const std::vector<DetectionRecord>& rows) {
  FileOutcome out;
  out.file = file;
  bool named = false, skipped = false;
  for (const DetectionRecord& row : rows) {
    ObjectOutcome o;
    o.row = row;
    if (IsSkipRow(row)) {
      o.skipped = true;
      // A skip row whose name is no known reason is kept as kUnsupported.
      if (!SkipReasonFromName(row.name, &o.reason)) o.reason = SkipReason::kUnsupported;
      skipped = true;
    } else {
      named = true;
    }
    out.objects.push_back(std::move(o));
  }
  // Any named row makes the file found even beside skip rows; no rows at all leaves it clean.
  out.outcome = named ? Outcome::kFound : skipped ? Outcome::kNotFullyScanned : Outcome::kClean;
  return out;
}

}  // namespace zefo
