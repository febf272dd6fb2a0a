#include "scan/stage_table.h"

#include "signatures/fingerprint_stage.h"
#include "unpack/unpack_stage.h"

namespace zefo {

StageTable MakeStageTable(const StageSources& sources) {
  StageTable table;
  table.push_back({"checks", nullptr, true, false});
  if (sources.fingerprints) {
    table.push_back({"fingerprints", std::make_shared<FingerprintStage>(sources.fingerprints), false, true});
  }
  table.push_back({"unpack", std::make_shared<UnpackStage>(), true, true});
  return table;
}

}  // namespace zefo
