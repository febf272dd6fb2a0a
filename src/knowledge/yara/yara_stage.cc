/*
 * Runs the shared YARA rule set over one object's whole bytes and passes each reported match to
 * the context. A scan that times out or fails marks the object incomplete, with a skip reason for
 * each case.
 */
#include "knowledge/yara/yara_stage.h"

namespace zefo {

void YaraStage::Examine(const ScanObject& object, StageContext& context) const {
  // Nothing is scanned when no rule is reported or the scan has already ended, and also when the
  // bytes cannot all be had (next lines).
  if (rules_->reported_count() == 0 || context.Ended()) return;
  std::string_view bytes;
  if (!object.bytes->All(&bytes)) return;
  // libyara counts whole seconds; a limit below one second is one second.
  const int64_t limit_ms = context.stage_options().limits.max_scan_time_ms;
  // Rounds up: 1 ms gives 1 s and 2500 ms gives 3 s, while a limit of 0 or less passes 0.
  const int timeout = limit_ms <= 0 ? 0 : static_cast<int>((limit_ms + 999) / 1000);
  const YaraRuleSet::ScanResult result =
      rules_->Scan(bytes, timeout, [&](const std::string& name) { return context.Found(object, name); });
  if (result == YaraRuleSet::ScanResult::kTimedOut) context.Incomplete(object, SkipReason::kMaxScanTime);
  else if (result == YaraRuleSet::ScanResult::kFailed) context.Incomplete(object, SkipReason::kUnsupported);
}

}  // namespace zefo
