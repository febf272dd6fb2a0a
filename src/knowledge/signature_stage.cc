/*
 * Hands each object's whole bytes to the set's matcher and reports each name it returns through
 * the context.
 */
#include "knowledge/signature_stage.h"

#include "unpack/vba_project.h"

namespace zefo::knowledge {

void SignatureStage::Examine(const ScanObject& object, StageContext& context) const {
  std::string_view bytes;
  // An object whose bytes cannot be had whole is not matched.
  if (!object.bytes->All(&bytes)) return;
  MatchRequest request;
  request.bytes = bytes;
  request.depth = object.depth;
  request.all_match = context.stage_options().all_match;
  request.vba_source = object.kind == kVbaSourceKind;
  for (const std::string& name : set_->matcher().Match(request)) {
    // A false from Found stops the remaining names.
    if (!context.Found(object, name)) return;
  }
}

}  // namespace zefo::knowledge
