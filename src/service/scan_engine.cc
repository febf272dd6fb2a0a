/*
 * Builds and swaps the engine's generations. Load reads the AppFolder's database, the mapped
 * signature set and its YARA rules, applies settings and overrides, and builds a verdict pipeline
 * over them; only then does it publish the whole generation through one atomic store.
 * SignatureConfig decides where the set comes from and where its cache lives, and
 * SignaturesChanged compares that against what the current generation mapped. CheckFileNames runs
 * one file through a given generation's pipeline and keeps only the detection names.
 */
#include "service/scan_engine.h"

#include <unistd.h>

#include <cstdlib>

#include <mutex>

#include "core/file_helpers.h"
#include "core/exclusion_list.h"
#include "knowledge/yara/database_sources.h"
#include "scan/stage_table.h"

namespace zefo {
namespace {

// Skip rows are left out, so a file whose checks could not finish yields no name from this sink.
class NameCollector : public ResultSink {
 public:
  void AddDetectionRow(const DetectionRecord& row, int) override {
    if (!IsSkipRow(row)) names.push_back(row.name);
  }
  std::vector<std::string> names;  // one file is checked on one thread
};

}  // namespace

knowledge::SetConfig ScanEngine::SignatureConfig() const {
  knowledge::SetConfig set;
  // Without configured sources, the set is the AppFolder's VirDb folder, turned into a host path.
  set.sources = signature_sources_.empty()
                    ? knowledge::DefaultSources(fa_->fs()->ToHostPath(app_folder_ + "\\VirDb"))
                    : signature_sources_;
  set.options.pua = detect_pua_;
  // The system service's index is /var/cache/zefo's; a service of a user (or one given its
  // own XDG_CACHE_HOME) keeps it in that user's cache.
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  // An explicit cache folder wins. Otherwise root with XDG_CACHE_HOME unset or empty gets
  // /var/cache/zefo, and any other user gets the user cache folder, as does root with
  // XDG_CACHE_HOME set.
  set.cache_folder = !cache_folder_.empty()            ? cache_folder_
                     : geteuid() == 0 && !(xdg && *xdg) ? std::string("/var/cache/zefo")
                                                        : knowledge::UserCacheFolder();
  return set;
}

bool ScanEngine::SignaturesChanged() const {
  const std::shared_ptr<const EngineGeneration> g = current_.load();
  // False while nothing is loaded or the generation has no set. Otherwise the identity of the
  // present config is compared with the one recorded when the set was mapped.
  return g && g->signatures && knowledge::SetIdentity(SignatureConfig()) != g->signatures->identity();
}

bool ScanEngine::Load(std::string* error) {
  // load_mu_ runs loads one after another, so two loads never read the same old number. Readers
  // never take this mutex; they load current_.
  std::lock_guard lock(load_mu_);
  auto g = std::make_shared<EngineGeneration>();
  const std::string db = app_folder_ + "\\VirDb\\db1.dbC";
  He3Status status;
  // Each early return leaves current_ untouched, so a failed reload keeps serving the old
  // generation.
  if (!FileExists(fs(), db) || !LoadSignatureDatabase(*fa_, db, &g->table, &status)) {
    *error = "the database " + fs().ToHostPath(db) + " cannot be read";
    return false;
  }
  if (status.rejected()) {
    *error = "the database " + fs().ToHostPath(db) + " is damaged (" + status.source + ": " + status.message + ")";
    return false;
  }
  const knowledge::SetConfig set = SignatureConfig();
  knowledge::LoadError set_error;
  g->signatures = knowledge::SignatureSet::Open(set, &set_error);
  if (!g->signatures) {
    *error = "the signature set does not load: " + set_error.Text();
    return false;
  }
  YaraLoadOptions yara;
  yara.paths = set.sources;
  yara.cache_folder = set.cache_folder;
  YaraLoadReport yara_report;
  if (!LoadYaraRuleSet(yara, &g->yara, &yara_report)) {
    *error = "the YARA rules do not load:";
    // Each error is appended as " E;" and the last ';' is dropped, so errors a and b read
    // "...load: a; b".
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
  // The lambda holds its own copy of the options, so this generation's pipeline keeps the values
  // it was built with.
  env.options = [options = g->options] { return options; };
  env.report_skips = true;
  env.stages = MakeStageTable({&g->table, g->signatures.get(), g->yara});
  env.stage_options = stage_options_;
  g->pipeline = std::make_unique<VerdictPipeline>(std::move(env));
  for (const std::string& p : exclude_paths_) g->exclusions.Add(p);
  AddExclusionItems(fs(), ReadExclusionItems(*fa_, app_folder_), &g->exclusions);
  g->version = std::string(kServiceProduct) + "/" + g->table.count_text() + "/" + g->table.definition_date();
  // Scans that already took the old generation keep it alive through their shared_ptr; scans that
  // start after the store see g.
  const std::shared_ptr<const EngineGeneration> old = current_.load();
  g->number = old ? old->number + 1 : 1;
  current_.store(std::move(g));
  return true;
}

std::vector<std::string> CheckFileNames(const EngineGeneration& g, const std::string& machine_path, WalkMemo* memo,
                                        Entry entry) {
  NameCollector rows;
  g.pipeline->Check(machine_path, entry, &rows, memo);
  return std::move(rows.names);
}

}  // namespace zefo
