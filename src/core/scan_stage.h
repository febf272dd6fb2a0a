// The stages of a file's verdict. A scan hands each file to an ordered table of stages; a
// stage reads the object it is given (the file, or bytes found inside one) and may name it,
// mark it not fully scanned with a reason, or hand out the objects it contains, which then
// meet the stages that look at inner objects. The table is data (see scan/stage_table.h);
// the runner that walks it and keeps the limits is the verdict pipeline's.
//
// Stages are shared by every thread of a scan: Examine is const and keeps its state in the
// call.
#pragma once

#include <cstdint>
#include <memory>
#include <string>
#include <string_view>
#include <vector>

#include "core/file_access.h"
#include "core/settings.h"
#include "core/walk_memo.h"

namespace zefo {

// Where a check was asked for: a scan of files, a real-time check of a folder shown, or a
// running program's file.
enum class Entry { kFile, kRealTime, kProcess };

// Why an object could not be scanned to its end.
enum class SkipReason {
  kUnreadable,    // there, and cannot be read
  kChanged,       // written while it was read
  kMaxRecursion,  // nested deeper than the limit
  kMaxFiles,      // more objects in one file than the limit
  kMaxFileSize,   // one object larger than the limit
  kMaxScanSize,   // more bytes in one file than the limit
  kMaxScanTime,   // the file took longer than the limit
  kEncrypted,
  kDamaged,
  kUnsupported,   // a kind the unpacker knows and cannot open
};

// The reason's name as rows, lines and alerts show it ("MaxFileSize", "Encrypted", ...).
const char* SkipReasonName(SkipReason reason);
// The reason with that name; false when there is none.
bool SkipReasonFromName(std::string_view name, SkipReason* out);

// The bounds of one file's scan, with the defaults every door starts from. A limit of 0 is
// no limit.
struct ScanLimits {
  int max_recursion = 17;                        // the file is depth 0
  int64_t max_files = 10000;                     // objects of one file, the file included
  int64_t max_file_size = 100LL * 1024 * 1024;   // bytes of one object
  int64_t max_scan_size = 400LL * 1024 * 1024;   // bytes of one file and all it holds
  int64_t max_scan_time_ms = 120000;
};

// What the stages are asked to do besides naming.
struct StageOptions {
  ScanLimits limits;
  bool all_match = false;        // every name of a file, not only the first
  bool alert_encrypted = false;  // an encrypted object is a detection, not a skip
};

// The bytes of one object. A file's bytes are read only when a stage asks for them, and then
// once; an inner object's bytes are those its container handed out.
class ObjectBytes {
 public:
  // Bytes held elsewhere, valid while this object lives.
  explicit ObjectBytes(std::string_view fixed) : view_(fixed), size_(static_cast<int64_t>(fixed.size())), loaded_(true) {}
  // The open file behind a handle of fa.
  ObjectBytes(FileAccess* fa, int32_t handle);
  ObjectBytes(const ObjectBytes&) = delete;
  ObjectBytes& operator=(const ObjectBytes&) = delete;

  // Size in bytes, -1 when it cannot be told.
  int64_t size() const { return size_; }
  // Up to n bytes from the start, without reading the rest.
  std::string_view Head(size_t n);
  // Every byte; false when they cannot all be read (the view is then empty).
  bool All(std::string_view* out);

 private:
  FileAccess* fa_ = nullptr;
  int32_t handle_ = 0;
  std::string_view view_;
  std::string held_;  // a file's bytes once read (the head, or all)
  int64_t size_ = -1;
  bool loaded_ = false;  // view_ holds every byte
  bool failed_ = false;
};

// One object a stage examines.
struct ScanObject {
  std::string path;   // the file's path; inner objects: the container's path, "|> ", the name
  std::string name;   // the name inside its container as the format gives it (may be empty)
  int depth = 0;      // 0 for the file itself
  // A kind the container or the door knows without reading the bytes, as the extension the
  // name-based checks ask for ("HTML", "LNK", ...); empty when unknown.
  std::string kind;
  ObjectBytes* bytes = nullptr;
  // The file itself, open, for the stages that read it through the file layer (depth 0 only).
  int32_t handle = 0;
};

// What a stage may do with an object, and what it may know of the scan around it.
class StageContext {
 public:
  virtual ~StageContext() = default;
  virtual Entry entry() const = 0;
  virtual const Settings& options() const = 0;
  virtual const StageOptions& stage_options() const = 0;
  virtual FileAccess& files() const = 0;
  virtual WalkMemo* walk() const = 0;
  // Names the object. Returns whether the file's scan goes on (every name is wanted).
  virtual bool Found(const ScanObject& object, const std::string& name) = 0;
  // Marks the object not fully scanned; the file's clean verdict is then not remembered.
  virtual void Incomplete(const ScanObject& object, SkipReason reason) = 0;
  // Runs an object found inside `container` through the stages for inner objects (the
  // container's path, depth and the file's limits are applied here; its bytes need only live
  // for the call). Returns false when the file's scan ends: a name was found and not every
  // name is wanted, a limit of the whole file was reached, or the scan was stopped.
  virtual bool HandOut(const ScanObject& container, const std::string& name, std::string_view bytes,
                       const std::string& kind = std::string()) = 0;
  // Whether the file's scan has ended (time, a name found): long stages ask between items.
  virtual bool Ended() const = 0;
};

class Stage {
 public:
  virtual ~Stage() = default;
  virtual void Examine(const ScanObject& object, StageContext& context) const = 0;
  // Changes whenever what the stage knows changes (a new signature set, other limits), so
  // that clean verdicts remembered before are not taken.
  virtual uint64_t identity() const { return 0; }
};

// One row of the table: a stage and the objects it looks at.
struct StageRow {
  const char* name;  // "checks", "fingerprints", "signatures", "unpack", ...
  std::shared_ptr<const Stage> stage;
  bool files;  // the files given to the scan (depth 0)
  bool inner;  // objects found inside them
};

using StageTable = std::vector<StageRow>;

}  // namespace zefo
