// The unpacker: the stage that opens an object with the first container that recognises it
// (documents and mail first, then archives and compressors), so that every object inside a
// file meets the stages after the checks, to the bottom of any nesting.
#pragma once

#include "unpack/container.h"

namespace zefo {

class UnpackStage : public Stage {
 public:
  UnpackStage();
  void Examine(const ScanObject& object, StageContext& context) const override;
  // Changes whenever a container is added or reads differently, so that files found clean
  // before are looked into again.
  uint64_t identity() const override { return 3; }

 private:
  ContainerList containers_;
};

}  // namespace zefo
