// Arbitrary bytes as an object the unpacker opens: the type detection and the glue to
// libarchive, libmspack and libsquashfs, nested a few levels, with small limits.
#include <cstdint>
#include <string_view>

#include "platform/fake/fake_file_system.h"
#include "unpack/archive_kind.h"
#include "unpack/unpack_stage.h"

namespace {

class FuzzContext : public zefo::StageContext {
 public:
  // Stores 1 for kScanArchives and sets small limits: 4 << 20 is 4 MiB per file and 16 << 20 is 16
  // MiB per scan.
  explicit FuzzContext(const zefo::UnpackStage& stage) : stage_(stage) {
    settings_.Store(static_cast<int>(zefo::Option::kScanArchives), 1);
    options_.limits.max_recursion = 4;
    options_.limits.max_files = 200;
    options_.limits.max_file_size = 4 << 20;
    options_.limits.max_scan_size = 16 << 20;
  }
  zefo::Entry entry() const override { return zefo::Entry::kFile; }
  const zefo::Settings& options() const override { return settings_; }
  const zefo::StageOptions& stage_options() const override { return options_; }
  zefo::FileAccess& files() const override { return files_; }
  zefo::WalkMemo* walk() const override { return nullptr; }
  bool Found(const zefo::ScanObject&, const std::string&) override { return true; }
  void Incomplete(const zefo::ScanObject&, zefo::SkipReason) override {}
  bool HandOut(const zefo::ScanObject& container, const std::string& name, std::string_view bytes,
               const std::string& kind) override {
    // One count is shared by every nesting level. Past 200 hand-outs it refuses, and Ended reports
    // true from then on.
    if (++objects_ > options_.limits.max_files) return false;
    // With max_recursion 4, a child of a depth-2 container (depth 3) is examined, but a child of a
    // depth-3 container is accepted without being examined.
    if (container.depth + 1 >= options_.limits.max_recursion) return true;
    // held lives on this frame and child.bytes points at it, so the nested Examine must finish
    // before returning.
    zefo::ObjectBytes held(bytes);
    zefo::ScanObject child;
    child.path = container.path + "|> " + name;
    child.name = name;
    child.depth = container.depth + 1;
    child.kind = kind;
    child.bytes = &held;
    stage_.Examine(child, *this);
    return true;
  }
  bool Ended() const override { return objects_ > options_.limits.max_files; }

 private:
  const zefo::UnpackStage& stage_;
  zefo::Settings settings_;
  zefo::StageOptions options_;
  // Mutable because the const files() hands out a non-const FileAccess. fs_ is declared first, so
  // it exists before files_ takes its address.
  mutable zefo::FakeFileSystem fs_;
  mutable zefo::FileAccess files_{&fs_};
  int64_t objects_ = 0;
};

}  // namespace

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  // Static, so one stage is built once and reused for every input.
  static const zefo::UnpackStage stage;
  const std::string_view bytes(reinterpret_cast<const char*>(data), size);
  // Both results are discarded; these calls only run the detectors over the raw bytes.
  zefo::ArchiveKindOf(bytes);
  zefo::GzipStoredName(bytes);
  FuzzContext context(stage);
  zefo::ObjectBytes held(bytes);
  zefo::ScanObject object;
  object.path = "C:\\fuzz.bin";
  object.name = "fuzz.bin";
  object.bytes = &held;
  stage.Examine(object, context);
  return 0;
}
