// squashfs images through libsquashfs: a bare image (a snap) or an AppImage, an ELF program
// whose image begins where the ELF's section headers end.
#pragma once

#include <cstdint>
#include <string_view>

#include "unpack/container.h"

namespace zefo {

class SquashfsContainer : public Container {
 public:
  const char* name() const override { return "squashfs"; }
  bool is_archive() const override { return true; }
  bool Recognise(std::string_view head, const ScanObject& object) const override;
  void Open(const ScanObject& object, StageContext& context) const override;
};

// Where an AppImage's squashfs image begins (the end of its ELF section headers), from the
// ELF header at the head; -1 when the header does not say.
int64_t AppImagePayloadOffset(std::string_view head);

}  // namespace zefo
