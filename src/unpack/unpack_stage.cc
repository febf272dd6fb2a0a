#include "unpack/unpack_stage.h"

#include "unpack/archive_kind.h"

namespace zefo {

UnpackStage::UnpackStage() {
  containers_ = DocumentContainers();
  for (auto& c : ArchiveContainers()) containers_.push_back(std::move(c));
}

void UnpackStage::Examine(const ScanObject& object, StageContext& context) const {
  if (containers_.empty()) return;
  const bool archives = context.options().On(Option::kScanArchives);
  const auto open_first = [&](std::string_view head, bool archives_only) {
    for (const auto& c : containers_) {
      if (c->is_archive() ? !archives : archives_only) continue;
      if (!c->Recognise(head, object)) continue;
      c->Open(object, context);
      return true;
    }
    return false;
  };
  // Nearly every kind shows in the first bytes, which the checks have read already; only an
  // ISO image's descriptor lies further in (at 32 KiB), so the longer head is read only when
  // the short one named nothing.
  if (open_first(object.bytes->Head(kRecogniseBytes), false)) return;
  if (archives && object.bytes->size() > static_cast<int64_t>(kRecogniseBytes)) {
    open_first(object.bytes->Head(kArchiveHeadBytes), true);
  }
}

}  // namespace zefo
