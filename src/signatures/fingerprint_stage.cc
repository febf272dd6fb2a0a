/*
 * Examines each object whole: it searches the signature table for the lookup fingerprint of the
 * object's bytes and reports any match under that record's name.
 */
#include "signatures/fingerprint_stage.h"

#include "signatures/fingerprint.h"

namespace zefo {

void FingerprintStage::Examine(const ScanObject& object, StageContext& context) const {
  std::string_view bytes;
  if (!object.bytes->All(&bytes) || bytes.empty()) return;
  const std::string* name =
      table_->Lookup(LookupFingerprintOf(reinterpret_cast<const uint8_t*>(bytes.data()), bytes.size()));
  if (name) context.Found(object, *name);
}

}  // namespace zefo
