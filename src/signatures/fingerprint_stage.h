// The database's fingerprints for objects found inside files: a member of an archive, a part
// of a mail, a stream of a document is looked up as a file of those bytes would be.
#pragma once

#include "core/scan_stage.h"
#include "signatures/signature_table.h"

namespace zefo {

class FingerprintStage : public Stage {
 public:
  // table must outlive the stage.
  explicit FingerprintStage(const SignatureTable* table) : table_(table) {}
  void Examine(const ScanObject& object, StageContext& context) const override;
  uint64_t identity() const override { return table_->identity(); }

 private:
  const SignatureTable* table_;
};

}  // namespace zefo
