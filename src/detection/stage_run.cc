/*
 * Drives one file through the stage table. RunFile wraps the open file as the depth-0 object, and
 * RunRows runs each applicable row in table order. Container stages call HandOut, which wraps each
 * inner object and reenters RunRows one level deeper. Found and Incomplete report through the
 * callbacks. ended_ stops every loop at its next test once a name ends the scan, a limit is passed
 * or time runs out. The object count, byte count and start time are shared by the whole file,
 * inner objects included.
 */
#include "detection/stage_run.h"

#include "core/path_text.h"
#include "detection/bytes_text.h"
#include "detection/pipeline.h"

namespace zefo {
namespace {

// Used when the environment's table is empty.
const StageTable& ChecksOnly() {
  static const StageTable table{{"checks", nullptr, true, false}};
  return table;
}

}  // namespace

StageRun::StageRun(VerdictPipeline* pipeline, Entry entry, const Settings& options, WalkMemo* walk, FoundFn found,
                   IncompleteFn incomplete)
    : pipeline_(pipeline),
      entry_(entry),
      options_(options),
      walk_(walk),
      found_(std::move(found)),
      incomplete_fn_(std::move(incomplete)),
      start_(std::chrono::steady_clock::now()) {}

const StageOptions& StageRun::stage_options() const { return pipeline_->env_.stage_options; }

FileAccess& StageRun::files() const { return *pipeline_->env_.files; }

void StageRun::RunFile(const std::string& path, int32_t handle, const std::string& size_text) {
  root_size_text_ = size_text;
  ObjectBytes bytes(pipeline_->env_.files, handle);
  ScanObject root;
  root.path = path;
  root.name = NamePart(path);
  root.bytes = &bytes;
  root.handle = handle;
  // A negative size counts as zero bytes.
  bytes_ = bytes.size() > 0 ? bytes.size() : 0;
  RunRows(root);
}

void StageRun::RunRows(const ScanObject& object) {
  const StageTable& table = pipeline_->env_.stages.empty() ? ChecksOnly() : pipeline_->env_.stages;
  const ScanLimits& limits = stage_options().limits;
  bool size_checked = false;
  for (const StageRow& row : table) {
    if (ended_) return;
    // Depth-0 objects take rows marked for files; inner objects take rows marked inner.
    if (object.depth == 0 ? !row.files : !row.inner) continue;
    // In checks-only mode the run stops at the first row with a stage, so later rows, checks
    // included, are not run.
    if (checks_only_ && row.stage) return;
    if (!row.stage) {
      // The checks of the pipeline itself, on the file.
      std::string size_text;
      const std::string name =
          pipeline_->Chain(object.path, entry_, options_, object.handle, walk_, &size_text);
      // A name from the checks goes through Found like a stage's, so it can end the run.
      if (!name.empty()) Found(object, name);
      continue;
    }
    // The stages after the checks read the whole object: a file above the limit is not read.
    if (!size_checked && object.depth == 0) {
      size_checked = true;
      if (limits.max_file_size > 0 && object.bytes->size() > limits.max_file_size) {
        Incomplete(object, SkipReason::kMaxFileSize);
        return;
      }
      if (limits.max_scan_size > 0 && object.bytes->size() > limits.max_scan_size) {
        Incomplete(object, SkipReason::kMaxScanSize);
        return;
      }
    }
    if (TimeUp()) {
      Incomplete(object, SkipReason::kMaxScanTime);
      return;
    }
    row.stage->Examine(object, *this);
  }
}

bool StageRun::Found(const ScanObject& object, const std::string& name) {
  found_any_ = true;
  // A process entry shows the file's path in lower case. Inner objects show their byte count as
  // size.
  const std::string shown = object.depth == 0 && entry_ == Entry::kProcess ? LowerText(object.path) : object.path;
  const std::string size = object.depth == 0 ? root_size_text_ : std::to_string(object.bytes->size());
  if (found_) found_(shown, name, size);
  // Without all_match the first name ends the whole file's scan, and false tells the stage to
  // stop.
  if (!stage_options().all_match) ended_ = true;
  return !ended_;
}

void StageRun::Incomplete(const ScanObject& object, SkipReason reason) {
  incomplete_ = true;
  if (incomplete_fn_) incomplete_fn_(object.path, reason);
}

bool StageRun::HandOut(const ScanObject& container, const std::string& name, std::string_view bytes,
                       const std::string& kind) {
  if (ended_) return false;
  const ScanLimits& limits = stage_options().limits;
  ScanObject child;
  // E.g. member "a.js" of "C:\x.zip" becomes "C:\x.zip|> a.js" at depth 1.
  child.path = container.path + "|> " + name;
  child.name = name;
  child.depth = container.depth + 1;
  child.kind = kind;
  // child.bytes points at this local, so the child is examined only within this call.
  ObjectBytes held(bytes);
  child.bytes = &held;
  // Too deep drops only this object. Too many objects or bytes ends the whole file. One oversized
  // member is skipped.
  if (limits.max_recursion > 0 && child.depth >= limits.max_recursion) {
    Incomplete(container, SkipReason::kMaxRecursion);
    return true;  // this branch ends; the container's other objects are still read
  }
  // objects_ starts at 1 for the file, so with max_files 3 the third inner object ends the scan.
  if (limits.max_files > 0 && ++objects_ > limits.max_files) {
    Incomplete(container, SkipReason::kMaxFiles);
    ended_ = true;
    return false;
  }
  if (limits.max_file_size > 0 && held.size() > limits.max_file_size) {
    Incomplete(child, SkipReason::kMaxFileSize);
    return true;
  }
  // bytes_ holds the file plus every member so far. With max_scan_size 10 MB and a 6 MB file, the
  // member taking the total past 10 MB ends the scan.
  bytes_ += held.size();
  if (limits.max_scan_size > 0 && bytes_ > limits.max_scan_size) {
    Incomplete(child, SkipReason::kMaxScanSize);
    ended_ = true;
    return false;
  }
  if (TimeUp()) {
    Incomplete(child, SkipReason::kMaxScanTime);
    return false;
  }
  RunRows(child);
  return !ended_;
}

bool StageRun::TimeUp() {
  const int64_t limit = stage_options().limits.max_scan_time_ms;
  if (limit <= 0) return false;
  const auto spent = std::chrono::steady_clock::now() - start_;
  // Time equal to the limit still passes; only time past it sets ended_.
  if (std::chrono::duration_cast<std::chrono::milliseconds>(spent).count() <= limit) return false;
  ended_ = true;
  return true;
}

bool StageRun::Ended() const { return ended_; }

}  // namespace zefo
