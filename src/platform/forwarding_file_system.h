// A FileSystem that passes every call to another one: the base of file systems that change
// a few calls and leave the rest as they are.
#pragma once

#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

// Passes every call, ListForWalk included, to inner_ with its arguments and results unchanged.
// Subclasses override only the calls they change and reach the wrapped system through inner().
class ForwardingFileSystem : public FileSystem {
 public:
  // inner is kept as a pointer and never deleted here, so it must outlive this object.
  explicit ForwardingFileSystem(FileSystem* inner) : inner_(inner) {}

  Status OpenFile(const std::string& path, Access access, Disposition disposition,
                  std::unique_ptr<File>* result) override {
    return inner_->OpenFile(path, access, disposition, result);
  }
  // Identify and MakePrivate forward too, so inner_'s answers replace FileSystem's defaults of
  // false for Identify and true for MakePrivate.
  bool Identify(const std::string& path, FileIdentity* out) override { return inner_->Identify(path, out); }
  // Called through a FileSystem pointer, detail defaults to kFull. Called through this class it
  // must be passed, because this override declares no default.
  bool ListFolder(const std::string& path, std::vector<FindData>* entries, Listing detail) override {
    return inner_->ListFolder(path, entries, detail);
  }
  // The inner system's ListForWalk runs and lists through its own ListFolder. A subclass that
  // overrides ListFolder therefore does not change what a walk sees unless it overrides
  // ListForWalk too.
  Status ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities) override {
    return inner_->ListForWalk(path, entries, identities);
  }
  uint32_t GetAttributes(const std::string& path) override { return inner_->GetAttributes(path); }
  bool SetAttributes(const std::string& path, uint32_t a) override { return inner_->SetAttributes(path, a); }
  bool DeleteFile(const std::string& path) override { return inner_->DeleteFile(path); }
  bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) override {
    return inner_->CopyFile(from, to, fail_if_exists);
  }
  bool MoveFile(const std::string& from, const std::string& to) override { return inner_->MoveFile(from, to); }
  bool CreateFolder(const std::string& path) override { return inner_->CreateFolder(path); }
  bool MakePrivate(const std::string& path) override { return inner_->MakePrivate(path); }
  bool RemoveFolder(const std::string& path) override { return inner_->RemoveFolder(path); }
  uint32_t LogicalDrives() override { return inner_->LogicalDrives(); }
  DriveType GetDriveType(const std::string& root) override { return inner_->GetDriveType(root); }
  std::string SpecialFolder(SpecialFolderId id) override { return inner_->SpecialFolder(id); }
  std::string ShortPath(const std::string& path) override { return inner_->ShortPath(path); }
  std::string LongPath(const std::string& path) override { return inner_->LongPath(path); }
  std::string ToMachinePath(const std::string& host) override { return inner_->ToMachinePath(host); }
  std::string ToHostPath(const std::string& machine) override { return inner_->ToHostPath(machine); }

 protected:
  FileSystem* inner() const { return inner_; }

 private:
  FileSystem* const inner_;
};

}  // namespace zefo
