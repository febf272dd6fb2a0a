// The verdict pipeline: for one file given by its path, a fixed chain of checks, cheapest
// and most specific first; the first check that names the file adds one detection row.
// Re-entrant and thread-safe: all per-file state lives in the call.
#pragma once

#include <functional>
#include <string>

#include "core/file_access.h"
#include "core/message_sink.h"
#include "core/scan_stage.h"
#include "core/settings.h"
#include "core/walk_memo.h"
#include "detection/detection_record.h"
#include "detection/verdict_cache.h"
#include "signatures/signature_table.h"

namespace zefo {

// Files above this size are not examined when "Filter by Size" is on.
constexpr int32_t kSizeFilterBytes = 104857600;
// Bytes of the entry-point sample the PE checks read.
constexpr int32_t kEntryPointSampleBytes = 40;

struct PipelineEnvironment {
  FileAccess* files = nullptr;
  const SignatureTable* signatures = nullptr;
  ResultSink* main_list = nullptr;      // rows of CheckFile and CheckProcessFile
  ResultSink* realtime_list = nullptr;  // rows of CheckFileRealTime
  MessageSink* messages = nullptr;      // the archive readers' messages
  YieldHook yield;
  std::string app_folder;               // machine path
  std::function<Settings()> options;    // read afresh for every file; design values when empty
  int64_t max_member_bytes = 100 * 1024 * 1024;
  // Files the checks could not finish also give a row, with the status kStatusSkipped and the
  // reason as its name ("Unreadable", "MaxFileSize", "Encrypted", "Damaged", "Changed" for a
  // file written while it was read); an archive member's path is the archive's, "|> " and
  // its name.
  bool report_skips = false;
  // Where those rows go; none: with the file's detection rows.
  ResultSink* skip_list = nullptr;
  // Files found clean are remembered here and not read again while they stay as they were;
  // none: every file is read.
  VerdictCache* cache = nullptr;
  // The stages a file meets, in order (scan/stage_table.h makes the table every door uses). A
  // row without a stage is the checks of this pipeline; an empty table is the checks alone.
  StageTable stages;
  StageOptions stage_options;
};

// Changes whenever a check's outcome for some file changes, so that remembered clean
// verdicts of an older program are not taken.
constexpr char kVerdictRulesRevision[] = "zefo 2.3.0 checks 1";

// Counts the rows a file's checks give, passing them on.
class CountingSink : public ResultSink {
 public:
  explicit CountingSink(ResultSink* next) : next_(next) {}
  void AddDetectionRow(const DetectionRecord& row, int scroll_after) override {
    ++rows_;
    if (next_) next_->AddDetectionRow(row, scroll_after);
  }
  int rows() const { return rows_; }

 private:
  ResultSink* next_;
  int rows_ = 0;
};

// The status of a row that says a file was not fully scanned.
constexpr char kStatusSkipped[] = "SKIPPED";
inline bool IsSkipRow(const DetectionRecord& row) { return row.status == kStatusSkipped; }

class VerdictPipeline {
 public:
  explicit VerdictPipeline(PipelineEnvironment env) : env_(std::move(env)), stages_identity_(StagesIdentity()) {}

  void CheckFile(const std::string& path) { Check(path, Entry::kFile, env_.main_list); }
  void CheckFileRealTime(const std::string& path) { Check(path, Entry::kRealTime, env_.realtime_list); }
  void CheckProcessFile(const std::string& path) { Check(path, Entry::kProcess, env_.main_list); }

  // Runs the chain of an entry point; rows (archive members included) go to sink. A walk
  // passes its memo so that what it asks of each drive root is asked once, and the file's
  // identity as its folder's listing told it, so that the file is not looked up again to be
  // found in the clean-file cache.
  void Check(const std::string& path, Entry entry, ResultSink* sink, WalkMemo* walk = nullptr,
             const FileIdentity* listed = nullptr);

  const PipelineEnvironment& environment() const { return env_; }

 private:
  // What the file's clean verdict depends on, for the cache: its identity and path, the
  // database, the options, and the drive root's autorun file that the script checks ask
  // about. Empty when the verdict cannot be remembered.
  std::string CacheFact(const std::string& path, Entry entry, const Settings& options, WalkMemo* walk,
                        const FileIdentity& identity);
  friend class StageRun;
  // What every stage's verdict depends on besides the file: their identities and options.
  uint64_t StagesIdentity() const;
  // The name the file's own chain gives, or empty; *size_text is set once the file is open.
  std::string Chain(const std::string& path, Entry entry, const Settings& options, int32_t handle,
                    WalkMemo* walk, std::string* size_text);

  PipelineEnvironment env_;
  const uint64_t stages_identity_;  // StagesIdentity(), asked once
};

}  // namespace zefo
