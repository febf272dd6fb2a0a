// A FileSystem that serves one machine path, to the thread that bound it, from a descriptor
// it already holds (a passed file, a kept stream, an on-access event's file): the checks read
// that file under the name they go by, and nothing is opened again by its path. Everything
// else goes to the file system below.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <thread>

#include "platform/file_system.h"

namespace zefo {

class DescriptorFileSystem : public FileSystem {
 public:
  explicit DescriptorFileSystem(FileSystem* base) : base_(base) {}

  // While it lives, opening machine_path for reading on this thread reads fd (which must stay
  // open); the descriptor's file position is never used.
  class Binding {
   public:
    Binding(DescriptorFileSystem* fs, const std::string& machine_path, int fd);
    ~Binding();
    Binding(const Binding&) = delete;
    Binding& operator=(const Binding&) = delete;

   private:
    DescriptorFileSystem* fs_;
  };

  Status OpenFile(const std::string& path, Access access, Disposition disposition,
                  std::unique_ptr<File>* result) override;
  uint32_t GetAttributes(const std::string& path) override;
  bool ListFolder(const std::string& path, std::vector<FindData>* entries, Listing detail) override {
    return base_->ListFolder(path, entries, detail);
  }
  bool SetAttributes(const std::string& path, uint32_t attributes) override {
    return base_->SetAttributes(path, attributes);
  }
  bool DeleteFile(const std::string& path) override { return base_->DeleteFile(path); }
  bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) override {
    return base_->CopyFile(from, to, fail_if_exists);
  }
  bool MoveFile(const std::string& from, const std::string& to) override { return base_->MoveFile(from, to); }
  bool CreateFolder(const std::string& path) override { return base_->CreateFolder(path); }
  bool RemoveFolder(const std::string& path) override { return base_->RemoveFolder(path); }
  uint32_t LogicalDrives() override { return base_->LogicalDrives(); }
  DriveType GetDriveType(const std::string& root) override { return base_->GetDriveType(root); }
  std::string SpecialFolder(SpecialFolderId id) override { return base_->SpecialFolder(id); }
  std::string ShortPath(const std::string& path) override { return base_->ShortPath(path); }
  std::string LongPath(const std::string& path) override { return base_->LongPath(path); }
  std::string ToMachinePath(const std::string& host_path) override { return base_->ToMachinePath(host_path); }
  std::string ToHostPath(const std::string& machine_path) override { return base_->ToHostPath(machine_path); }

 private:
  struct Bound {
    std::string path;
    int fd;
  };
  // The descriptor bound to path on this thread, or -1.
  int BoundFd(const std::string& path);

  FileSystem* const base_;
  std::mutex mu_;
  std::map<std::thread::id, Bound> bound_;
};

}  // namespace zefo
