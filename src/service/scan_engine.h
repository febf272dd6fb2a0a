// The engine the service holds loaded: the signature database and the options of the
// AppFolder with the verdict pipeline over them, as one generation that RELOAD replaces
// atomically. A scan takes the current generation and keeps it to its end.
#pragma once

#include <atomic>
#include <cstdint>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "core/file_access.h"
#include "core/message_sink.h"
#include "core/settings.h"
#include "core/walk_memo.h"
#include "detection/pipeline.h"
#include "core/exclusions.h"
#include "knowledge/signature_set.h"
#include "knowledge/yara/yara_rule_set.h"
#include "signatures/signature_table.h"

namespace zefo {

// The product and version the service names in VERSION.
constexpr char kServiceProduct[] = "ZEFO 2.3";

struct EngineGeneration {
  SignatureTable table;
  Settings options;
  std::unique_ptr<knowledge::SignatureSet> signatures;  // ClamAV's databases, mapped
  std::unique_ptr<VerdictPipeline> pipeline;
  std::string version;  // "ZEFO 2.3/RECORDS/DATE"
  Exclusions exclusions;  // the configured paths and the AppFolder's Exclusions.txt
  std::shared_ptr<const YaraRuleSet> yara;  // the set's YARA rules; null when it has none
  uint64_t number = 0;  // 1 for the first load, one more for each reload
};

class ScanEngine {
 public:
  // overrides: (option, value) pairs set over the settings file's values.
  ScanEngine(FileAccess* fa, std::string app_folder, MessageSink* messages,
             std::vector<std::pair<Option, int>> overrides = {})
      : fa_(fa), app_folder_(std::move(app_folder)), messages_(messages), overrides_(std::move(overrides)) {}

  // Reads the database and the settings anew and makes them current. On failure the
  // current generation stays and *error says why.
  bool Load(std::string* error);
  // Host paths (or *.EXT) every generation excludes besides the AppFolder's list.
  void SetExcludePaths(std::vector<std::string> paths) { exclude_paths_ = std::move(paths); }
  // What the stages after the checks are asked (the unpacker's limits, alerts).
  void SetStageOptions(const StageOptions& options) { stage_options_ = options; }
  // The ClamAV signature folders and files each load maps (none: the default set).
  void SetSignatureSources(std::vector<std::string> sources, bool pua) {
    signature_sources_ = std::move(sources);
    detect_pua_ = pua;
  }
  // Where the signature index and compiled rules are kept (host path); empty: the service's cache folder.
  void SetCacheFolder(std::string folder) { cache_folder_ = std::move(folder); }
  std::shared_ptr<const EngineGeneration> Current() const { return current_.load(); }
  // The host paths of the folders and files the signature set is loaded from.
  std::vector<std::string> SignatureSources() const { return SignatureConfig().sources; }
  // Whether the signature set's files changed since the current generation mapped it.
  bool SignaturesChanged() const;

  FileAccess& files() { return *fa_; }
  FileSystem& fs() { return *fa_->fs(); }
  const std::string& app_folder() const { return app_folder_; }

 private:
  knowledge::SetConfig SignatureConfig() const;

  FileAccess* const fa_;
  const std::string app_folder_;  // machine path
  MessageSink* const messages_;
  const std::vector<std::pair<Option, int>> overrides_;
  std::vector<std::string> exclude_paths_;
  StageOptions stage_options_;
  std::vector<std::string> signature_sources_;
  bool detect_pua_ = false;
  std::string cache_folder_;
  std::mutex load_mu_;  // one load at a time
  std::atomic<std::shared_ptr<const EngineGeneration>> current_;
};

// The detection names the pipeline gives one file (machine path): its archive members'
// first, then its own; empty for a clean file.
std::vector<std::string> CheckFileNames(const EngineGeneration& g, const std::string& machine_path,
                                        WalkMemo* memo, Entry entry = Entry::kFile);

}  // namespace zefo
