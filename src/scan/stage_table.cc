#include "scan/stage_table.h"

#include "knowledge/yara/yara_stage.h"
#include "signatures/fingerprint_stage.h"

namespace zefo {

StageTable MakeStageTable(const StageSources& sources) {
  StageTable table;
  table.push_back({"checks", nullptr, true, false});
  if (sources.fingerprints) {
    table.push_back({"fingerprints", std::make_shared<FingerprintStage>(sources.fingerprints), false, true});
  }
  // After the signatures of ClamAV's formats.
  if (sources.yara) table.push_back({"yara", std::make_shared<YaraStage>(sources.yara), true, true});
  return table;
}

}  // namespace zefo
