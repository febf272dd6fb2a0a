// An in-memory FileSystem for tests: drives of chosen types, files and folders with
// attributes, letter-case-insensitive names, and a hook that makes chosen operations fail.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

class FakeFileSystem : public FileSystem {
 public:
  FakeFileSystem();  // one fixed drive C: with the special folders

  // Test set-up.
  void AddDrive(char letter, DriveType type);
  void RemoveDrive(char letter);
  // Creates the file (and its missing folders) with the given bytes.
  void PutFile(const std::string& path, const std::string& bytes, uint32_t attributes = attr::kArchive);
  void PutFolder(const std::string& path);
  // Bytes of a file; false when it does not exist.
  bool GetFile(const std::string& path, std::string* bytes);
  // Called before every operation with its name ("open", "write", "delete", "copy", "move",
  // "list", "setattr", "mkdir", "sync") and path; returning true makes the operation fail.
  std::function<bool(const std::string& op, const std::string& path)> fail_hook;

  Status OpenFile(const std::string& path, Access access, Disposition disposition,
                  std::unique_ptr<File>* result) override;
  bool ListFolder(const std::string& path, std::vector<FindData>* entries,
                  Listing detail = Listing::kFull) override;
  // A "list" failure of the hook is a folder that cannot be listed (kAccessDenied).
  Status ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities = true) override;
  // Device 1, the node's own number, its size; times 0 and not trusted.
  bool Identify(const std::string& path, FileIdentity* out) override;
  uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool DeleteFile(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) override;
  bool MoveFile(const std::string& from, const std::string& to) override;
  bool CreateFolder(const std::string& path) override;
  bool RemoveFolder(const std::string& path) override;
  uint32_t LogicalDrives() override;
  DriveType GetDriveType(const std::string& root) override;
  std::string SpecialFolder(SpecialFolderId id) override;
  std::string ShortPath(const std::string& path) override;
  std::string LongPath(const std::string& path) override;
  std::string ToMachinePath(const std::string& host_path) override;
  std::string ToHostPath(const std::string& machine_path) override;

  struct Node {
    std::string path;  // as created
    bool folder = false;
    uint32_t attributes = 0;
    std::shared_ptr<std::string> data = std::make_shared<std::string>();
    uint64_t number = 0;  // the node's inode number, set when it is stored
  };

 private:
  bool Fails(const std::string& op, const std::string& path);
  // Key of a path (upper case, parsed), empty when not a path on an existing drive.
  std::string Key(const std::string& path) const;
  std::string ParentKey(const std::string& key) const;
  void PutFolderLocked(const std::string& path);

  std::recursive_mutex mu_;
  std::map<char, DriveType> drives_;
  std::map<std::string, Node> nodes_;
  uint64_t next_number_ = 1;
  uint64_t NumberOf(Node& n) { return n.number ? n.number : (n.number = next_number_++); }
  FileIdentity IdentityOf(Node& n);
};

}  // namespace zefo
