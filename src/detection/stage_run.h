// One file's walk through the table of stages: runs the rows for the file, hands the objects
// its containers give out to the rows for inner objects, and keeps the file's limits (depth,
// objects, bytes, time). Lives for one check of one file, on one thread.
#pragma once

#include <chrono>
#include <functional>
#include <string>

#include "core/scan_stage.h"

namespace zefo {

class VerdictPipeline;

class StageRun : public StageContext {
 public:
  // found: a name of an object (its shown path, the name, its size as text); incomplete: an
  // object not fully scanned (its shown path, the reason).
  using FoundFn = std::function<void(const std::string& path, const std::string& name, const std::string& size)>;
  using IncompleteFn = std::function<void(const std::string& path, SkipReason reason)>;

  StageRun(VerdictPipeline* pipeline, Entry entry, const Settings& options, WalkMemo* walk, FoundFn found,
           IncompleteFn incomplete);

  // Runs the rows for files over the open file; size_text is what its rows show as its size.
  void RunFile(const std::string& path, int32_t handle, const std::string& size_text);

  // Only the checks run over the file (something in it was named before the run).
  void RunChecksOnly() { checks_only_ = true; }

  // Whether some object was named, and whether some object could not be scanned to its end.
  bool found_any() const { return found_any_; }
  bool incomplete() const { return incomplete_; }

  Entry entry() const override { return entry_; }
  const Settings& options() const override { return options_; }
  const StageOptions& stage_options() const override;
  FileAccess& files() const override;
  WalkMemo* walk() const override { return walk_; }
  bool Found(const ScanObject& object, const std::string& name) override;
  void Incomplete(const ScanObject& object, SkipReason reason) override;
  bool HandOut(const ScanObject& container, const std::string& name, std::string_view bytes,
               const std::string& kind) override;
  bool Ended() const override;

 private:
  // Runs the rows that look at objects of this depth, in table order, until the file's scan ends.
  void RunRows(const ScanObject& object);
  // Ends the file's scan when its time is up.
  bool TimeUp();

  VerdictPipeline* const pipeline_;
  const Entry entry_;
  const Settings& options_;
  WalkMemo* const walk_;
  FoundFn found_;
  IncompleteFn incomplete_fn_;
  std::string root_size_text_;
  std::chrono::steady_clock::time_point start_;
  int64_t objects_ = 1;  // the file counts as one
  int64_t bytes_ = 0;    // the file's and every inner object's
  bool found_any_ = false;
  bool incomplete_ = false;
  bool ended_ = false;
  bool checks_only_ = false;
};

}  // namespace zefo
