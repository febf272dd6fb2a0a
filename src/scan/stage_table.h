// The table of stages every scan uses, in its order, made in this one place: the doors (the
// scanner page, the command line, the service) only say what the stages know.
//
//   checks        the program's own chain of checks, on each file       files
//   fingerprints  the database's fingerprints, on what files hold        inner objects
//   signatures    the ClamAV signature set, on files and what they hold  files, inner objects
//   yara          the set's YARA rules, on files and what they hold      files, inner objects
//   unpack        archives, compressors, mail and documents opened       files, inner objects
//
// Stages that hand out inner objects put them through every row marked for inner objects.
#pragma once

#include "core/scan_stage.h"
#include "knowledge/signature_set.h"
#include "knowledge/yara/yara_rule_set.h"
#include "signatures/signature_table.h"

namespace zefo {

// What the stages know; everything named must outlive the table.
struct StageSources {
  const SignatureTable* fingerprints = nullptr;  // the program's database
  const knowledge::SignatureSet* signatures = nullptr;  // ClamAV's databases (none: no row)
  std::shared_ptr<const YaraRuleSet> yara;       // the set's YARA rules (none: no row)
};

StageTable MakeStageTable(const StageSources& sources);

}  // namespace zefo
