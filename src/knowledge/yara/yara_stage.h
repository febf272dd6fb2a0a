// The stage of YARA rules: every file and every object found inside one is run through the
// set's rules; each matching rule that is reported names the object (all of them when every
// name is wanted, else the first).
#pragma once

#include <memory>

#include "core/scan_stage.h"
#include "knowledge/yara/yara_rule_set.h"

namespace zefo {

class YaraStage : public Stage {
 public:
  explicit YaraStage(std::shared_ptr<const YaraRuleSet> rules) : rules_(std::move(rules)) {}
  void Examine(const ScanObject& object, StageContext& context) const override;
  uint64_t identity() const override { return rules_->identity(); }

 private:
  std::shared_ptr<const YaraRuleSet> rules_;
};

}  // namespace zefo
