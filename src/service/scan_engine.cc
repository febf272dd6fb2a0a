#include "service/scan_engine.h"

#include <mutex>

#include "core/file_helpers.h"
#include "core/exclusion_list.h"
#include "knowledge/yara/database_sources.h"
#include "scan/stage_table.h"

namespace zefo {
namespace {

class NameCollector : public ResultSink {
 public:
  void AddDetectionRow(const DetectionRecord& row, int) override {
    if (!IsSkipRow(row)) names.push_back(row.name);
    else if (skipped) skipped->push_back(row.name);
  }
  std::vector<std::string> names;  // one file is checked on one thread
  std::vector<std::string>* skipped = nullptr;
};

}  // namespace

bool ScanEngine::Load(std::string* error) {
  std::lock_guard lock(load_mu_);
  auto g = std::make_shared<EngineGeneration>();
  const std::string db = app_folder_ + "\\VirDb\\db1.dbC";
  He3Status status;
  if (!FileExists(fs(), db) || !LoadSignatureDatabase(*fa_, db, &g->table, &status)) {
    *error = "the database " + fs().ToHostPath(db) + " cannot be read";
    return false;
  }
  if (status.rejected()) {
    *error = "the database " + fs().ToHostPath(db) + " is damaged (" + status.source + ": " + status.message + ")";
    return false;
  }
  YaraLoadOptions yara;
  yara.paths = database_paths_.empty() ? DefaultDatabasePaths(fs(), app_folder_) : database_paths_;
  yara.cache_folder = cache_folder_.empty() ? ServiceCacheFolder() : cache_folder_;
  YaraLoadReport yara_report;
  if (!LoadYaraRuleSet(yara, &g->yara, &yara_report)) {
    *error = "the YARA rules do not load:";
    for (const std::string& e : yara_report.errors) *error += " " + e + ";";
    error->pop_back();
    return false;
  }
  LoadSettings(*fa_, app_folder_ + "\\Setting.ini", &g->options);
  for (const auto& [option, value] : overrides_) g->options.Store(static_cast<int>(option), value);
  PipelineEnvironment env;
  env.files = fa_;
  env.signatures = &g->table;
  env.messages = messages_;
  env.app_folder = app_folder_;
  env.options = [options = g->options] { return options; };
  env.report_skips = true;
  env.stages = MakeStageTable({&g->table, g->yara});
  g->pipeline = std::make_unique<VerdictPipeline>(std::move(env));
  for (const std::string& p : exclude_paths_) g->exclusions.Add(p);
  AddExclusionItems(fs(), ReadExclusionItems(*fa_, app_folder_), &g->exclusions);
  g->version = std::string(kServiceProduct) + "/" + g->table.count_text() + "/" + g->table.definition_date();
  const std::shared_ptr<const EngineGeneration> old = current_.load();
  g->number = old ? old->number + 1 : 1;
  current_.store(std::move(g));
  return true;
}

std::vector<std::string> CheckFileNames(const EngineGeneration& g, const std::string& machine_path, WalkMemo* memo,
                                        Entry entry, std::vector<std::string>* skipped) {
  NameCollector rows;
  rows.skipped = skipped;
  g.pipeline->Check(machine_path, entry, &rows, memo);
  return std::move(rows.names);
}

}  // namespace zefo
