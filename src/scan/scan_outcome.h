// What a scan finds of each file, as types: the doors (the scanner page, the command line,
// the service) make their lines and rows from these, never from texts.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "core/scan_stage.h"
#include "detection/detection_record.h"
#include "scan/walker.h"

namespace zefo {

enum class Outcome {
  kClean,
  kFound,            // the file, or an object inside it, was named
  kNotFullyScanned,  // some object of it could not be scanned to its end (and nothing was named)
  kExcluded,         // the exclusions leave it out
  kIgnored,          // the extension filter passes it over
};

// One object of a file's outcome: a name found in it, or why it could not be scanned.
struct ObjectOutcome {
  bool skipped = false;
  SkipReason reason = SkipReason::kUnreadable;  // when skipped
  DetectionRecord row;  // found: the detection row; skipped: the object's path (name: the reason's)
};

struct FileOutcome {
  Outcome outcome = Outcome::kClean;
  WalkItem file;  // the file, or a folder that could not be listed
  bool folder = false;
  std::vector<ObjectOutcome> objects;  // in the order the stages gave them
};

// The detection name of an object not fully scanned when that is to be alerted:
// "Heuristics.Limits.Exceeded." and the reason's name.
std::string LimitsExceededName(SkipReason reason);

// The outcome of one checked file from the rows the verdict pipeline gave it (detections,
// and rows whose status is kStatusSkipped, named by their reason).
FileOutcome OutcomeOfRows(const WalkItem& file, const std::vector<DetectionRecord>& rows);

// What one scan met.
struct ScanCounts {
  uint64_t scanned = 0;            // files reached (checked or ignored)
  uint64_t ignored = 0;            // passed over by the extension filter
  uint64_t excluded = 0;           // files and folders the exclusions leave out
  uint64_t found = 0;              // files named
  uint64_t not_fully_scanned = 0;  // files with an object not fully scanned, folders not listed
  uint64_t found_rows = 0;         // names given (archive members each)
  uint64_t skipped_rows = 0;       // objects not fully scanned (archive members each), folders not listed
};

}  // namespace zefo
