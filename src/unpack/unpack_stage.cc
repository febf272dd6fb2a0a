#include "unpack/unpack_stage.h"

#include "unpack/archive_kind.h"

namespace zefo {

UnpackStage::UnpackStage() {
  containers_ = DocumentContainers();
  for (auto& c : ArchiveContainers()) containers_.push_back(std::move(c));
}

void UnpackStage::Examine(const ScanObject& object, StageContext& context) const {
  if (containers_.empty()) return;
  // Archives are told from a longer head than documents (an ISO image's descriptor is at 32 KiB).
  const std::string_view long_head = object.bytes->Head(kArchiveHeadBytes);
  const std::string_view head = long_head.substr(0, kRecogniseBytes);
  const bool archives = context.options().On(Option::kScanArchives);
  for (const auto& c : containers_) {
    if (c->is_archive() && !archives) continue;
    if (!c->Recognise(c->is_archive() ? long_head : head, object)) continue;
    c->Open(object, context);
    return;
  }
}

}  // namespace zefo
