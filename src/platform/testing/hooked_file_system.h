// A FileSystem for tests that forwards every call to another one and first calls a hook
// with the operation's name ("open", "write", "sync", "truncate", "list", "delete", "copy",
// "move", "setattr", "mkdir", "rmdir") and its path; open files forward the same way. The
// hook may fail the operation (return true), or end the process to show what a crash at
// that moment leaves behind.
#pragma once

#include <functional>
#include <memory>
#include <string>

#include "platform/forwarding_file_system.h"

namespace zefo {

class HookedFileSystem : public ForwardingFileSystem {
 public:
  using Hook = std::function<bool(const std::string& op, const std::string& path)>;
  HookedFileSystem(FileSystem* inner, Hook hook) : ForwardingFileSystem(inner), hook_(std::move(hook)) {}

  Status OpenFile(const std::string& path, Access access, Disposition disposition,
                  std::unique_ptr<File>* result) override;
  bool ListFolder(const std::string& path, std::vector<FindData>* entries, Listing detail) override {
    return !hook_("list", path) && inner()->ListFolder(path, entries, detail);
  }
  Status ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities) override {
    if (hook_("list", path)) return Status::Error(Status::Code::kAccessDenied, path + ": injected failure");
    return inner()->ListForWalk(path, entries, identities);
  }
  bool SetAttributes(const std::string& path, uint32_t a) override {
    return !hook_("setattr", path) && inner()->SetAttributes(path, a);
  }
  bool DeleteFile(const std::string& path) override { return !hook_("delete", path) && inner()->DeleteFile(path); }
  bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) override {
    return !hook_("copy", to) && inner()->CopyFile(from, to, fail_if_exists);
  }
  bool MoveFile(const std::string& from, const std::string& to) override {
    return !hook_("move", to) && inner()->MoveFile(from, to);
  }
  bool CreateFolder(const std::string& path) override { return !hook_("mkdir", path) && inner()->CreateFolder(path); }
  bool RemoveFolder(const std::string& path) override { return !hook_("rmdir", path) && inner()->RemoveFolder(path); }

 private:
  Hook hook_;
};

}  // namespace zefo
