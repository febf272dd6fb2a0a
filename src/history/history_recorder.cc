/*
 * Turns a scanner's ScanSummary into a HistoryScan and passes it to ScanHistory, mapping every
 * target and detection path through the optional host_path function. RecordDetection wraps one
 * file's detection as a one-file summary and goes through Record, and SetAction maps its path the
 * same way before the update.
 */
#include "history/history_recorder.h"

namespace zefo {

HistoryRecorder::HistoryRecorder(ScanHistory* history, Clock* clock,
                                 std::function<std::string(const std::string&)> host_path)
    : history_(history), clock_(clock), host_path_(std::move(host_path)) {}

int64_t HistoryRecorder::Record(ScanKind kind, const ScanSummary& summary, const std::vector<std::string>& actions) {
  if (!history_) return 0;
  HistoryScan h;
  h.kind = ScanKindName(kind);
  h.start_ms = summary.start_ms;
  // An end of 0 means the scan is ending now, so the injected clock supplies it.
  h.end_ms = summary.end_ms != 0 ? summary.end_ms : clock_->NowUnixMs();
  for (const std::string& t : summary.targets) h.targets.push_back(Host(t));
  h.scanned = summary.scanned, h.ignored = summary.ignored, h.excluded = summary.excluded;
  h.skipped = summary.skipped;
  h.detected = summary.detections.size();
  for (size_t i = 0; i < summary.detections.size(); ++i) {
    const DetectionRecord& d = summary.detections[i];
    // actions may be shorter than detections, and each detection past its end gets an empty
    // action: two detections with {"quarantined"} give "quarantined" and "".
    h.detections.push_back({Host(d.path), d.name, d.size, i < actions.size() ? actions[i] : std::string()});
  }
  return history_->Record(h);
}

int64_t HistoryRecorder::RecordDetection(ScanKind kind, const std::string& path, const std::string& name,
                                         const std::string& action) {
  if (!history_) return 0;
  ScanSummary one;
  one.start_ms = one.end_ms = clock_->NowUnixMs();
  one.targets = {path};
  one.scanned = 1;
  DetectionRecord d;
  d.path = path;
  d.name = name;
  one.detections.push_back(std::move(d));
  return Record(kind, one, {action});
}

bool HistoryRecorder::SetAction(const std::string& path, const std::string& action) {
  // The door's path is mapped to its host path first, because detections are stored under host
  // paths.
  return history_ && history_->SetAction(Host(path), action);
}

}  // namespace zefo
