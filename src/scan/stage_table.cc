/*
 * Assembles the stages in a fixed order. The checks row comes first and has no stage object.
 * Fingerprints, signatures and YARA rows follow only when their source is given, and unpack comes
 * last. Each row's two flags match the header table's files and inner-objects columns.
 */
#include "scan/stage_table.h"

#include "knowledge/signature_stage.h"
#include "knowledge/yara/yara_stage.h"
#include "signatures/fingerprint_stage.h"
#include "unpack/unpack_stage.h"

namespace zefo {

StageTable MakeStageTable(const StageSources& sources) {
  StageTable table;
  table.push_back({"checks", nullptr, true, false});
  if (sources.fingerprints) {
    table.push_back({"fingerprints", std::make_shared<FingerprintStage>(sources.fingerprints), false, true});
  }
  // An empty signature set adds no row, the same as a missing one.
  if (sources.signatures && !sources.signatures->empty()) {
    table.push_back({"signatures", std::make_shared<knowledge::SignatureStage>(sources.signatures), true, true});
  }
  // After the signatures of ClamAV's formats.
  if (sources.yara) table.push_back({"yara", std::make_shared<YaraStage>(sources.yara), true, true});
  table.push_back({"unpack", std::make_shared<UnpackStage>(), true, true});
  return table;
}

}  // namespace zefo
