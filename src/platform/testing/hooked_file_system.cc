/*
 * Makes every file opened through HookedFileSystem consult the same hook before writes,
 * truncations and syncs, while size queries and reads pass straight through. OpenFile itself asks
 * the hook under "open" before calling the inner file system.
 */
#include "platform/testing/hooked_file_system.h"

namespace zefo {
namespace {

class HookedFile : public File {
 public:
  HookedFile(std::unique_ptr<File> inner, const HookedFileSystem::Hook* hook, std::string path)
      : inner_(std::move(inner)), hook_(hook), path_(std::move(path)) {}
  int64_t Size() override { return inner_->Size(); }
  int64_t ReadAt(int64_t offset, void* buf, int64_t n) override { return inner_->ReadAt(offset, buf, n); }
  int64_t WriteAt(int64_t offset, const void* buf, int64_t n) override {
    // A failed write returns -1 as its count without touching the inner file.
    return (*hook_)("write", path_) ? -1 : inner_->WriteAt(offset, buf, n);
  }
  bool Truncate(int64_t size) override { return !(*hook_)("truncate", path_) && inner_->Truncate(size); }
  bool Sync() override { return !(*hook_)("sync", path_) && inner_->Sync(); }

 private:
  std::unique_ptr<File> inner_;
  // Points at the file system's own hook member, so the HookedFileSystem must outlive every file
  // it opened.
  const HookedFileSystem::Hook* hook_;
  std::string path_;
};

}  // namespace

Status HookedFileSystem::OpenFile(const std::string& path, Access access, Disposition disposition,
                                  std::unique_ptr<File>* result) {
  if (hook_("open", path)) return Status::IoError(path + ": failed by the test");
  std::unique_ptr<File> opened;
  Status s = inner()->OpenFile(path, access, disposition, &opened);
  if (s.ok()) *result = std::make_unique<HookedFile>(std::move(opened), &hook_, path);
  return s;
}

}  // namespace zefo
