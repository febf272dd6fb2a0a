#include "unpack/unpack_stage.h"

namespace zefo {

UnpackStage::UnpackStage() {
  containers_ = DocumentContainers();
  for (auto& c : ArchiveContainers()) containers_.push_back(std::move(c));
}

void UnpackStage::Examine(const ScanObject& object, StageContext& context) const {
  if (containers_.empty()) return;
  const std::string_view head = object.bytes->Head(kRecogniseBytes);
  const bool archives = context.options().On(Option::kScanArchives);
  for (const auto& c : containers_) {
    if (c->is_archive() && !archives) continue;
    if (!c->Recognise(head, object)) continue;
    c->Open(object, context);
    return;
  }
}

}  // namespace zefo
