// The signature stage: each object (a file, or what the unpacker finds in it) matched
// against the loaded ClamAV signature set, named as clamscan names it.
#pragma once

#include "core/scan_stage.h"
#include "knowledge/signature_set.h"

namespace zefo::knowledge {

class SignatureStage : public Stage {
 public:
  // set must outlive the stage.
  explicit SignatureStage(const SignatureSet* set) : set_(set) {}
  void Examine(const ScanObject& object, StageContext& context) const override;
  uint64_t identity() const override { return set_->identity(); }

 private:
  const SignatureSet* set_;
};

}  // namespace zefo::knowledge
