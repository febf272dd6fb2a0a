// FileSystem over the Linux host, with the drives of a Wine-style prefix.
#pragma once

#include <atomic>
#include <chrono>
#include <map>
#include <memory>
#include <mutex>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/linux/drive_map.h"

namespace zefo {

class LinuxFileSystem : public FileSystem {
 public:
  // Opens the machine at the prefix folder, creating a minimal prefix there when it has none.
  static Status Open(const std::string& prefix, std::unique_ptr<LinuxFileSystem>* result);

  bool Identify(const std::string& path, FileIdentity* out) override;
  Status OpenFile(const std::string& path, Access access, Disposition disposition,
                  std::unique_ptr<File>* result) override;
  bool ListFolder(const std::string& path, std::vector<FindData>* entries,
                  Listing detail = Listing::kFull) override;
  // The folder is opened once; each entry's type and identity come from fstatat relative to
  // it (no stat at all for folders the listing types itself).
  Status ListForWalk(const std::string& path, std::vector<FindData>* entries, bool identities = true) override;
  uint32_t GetAttributes(const std::string& path) override;
  bool SetAttributes(const std::string& path, uint32_t attributes) override;
  bool DeleteFile(const std::string& path) override;
  bool CopyFile(const std::string& from, const std::string& to, bool fail_if_exists) override;
  bool MoveFile(const std::string& from, const std::string& to) override;
  bool CreateFolder(const std::string& path) override;
  bool MakePrivate(const std::string& path) override;  // 0600 for a file, 0700 for a folder
  bool RemoveFolder(const std::string& path) override;
  uint32_t LogicalDrives() override;
  DriveType GetDriveType(const std::string& root) override;
  std::string SpecialFolder(SpecialFolderId id) override;
  std::string ShortPath(const std::string& path) override;
  std::string LongPath(const std::string& path) override;
  std::string ToMachinePath(const std::string& host_path) override;
  std::string ToHostPath(const std::string& machine_path) override;

  const std::string& prefix() const { return prefix_; }

 private:
  explicit LinuxFileSystem(std::string prefix) : prefix_(std::move(prefix)) {}

  // The drive map, re-read when older than a second (disks come and go).
  std::shared_ptr<const DriveMap> Drives();
  // Host path of a machine path. Components that miss are matched case-insensitively, then
  // as synthesized short names; what still misses is kept as written. False when the path
  // is not a machine path on an existing drive.
  bool Resolve(const std::string& machine_path, std::string* host, const DriveMap** map,
               std::shared_ptr<const DriveMap>* keep);
  // Short names of the entries of a host folder (cached per folder and change time).
  bool FolderShortNames(const std::string& host_folder, std::vector<std::string>* names,
                        std::vector<std::string>* shorts);
  bool OnFat(const DriveMap& map, const std::string& host_path);
  // Whether only the kernel sets change times on the device: asked of the file system at
  // host_path (or of the open folder dir_fd when it is not -1) once a second per device.
  bool KernelSetsTimes(uint64_t device, const std::string& host_path, int dir_fd = -1);
  // Marks the identity a file was opened with as trusted when its file system's is.
  void TellTrustedTimes(const std::string& host_path, File* file);

  const std::string prefix_;
  std::mutex mu_;
  // Read without mu_ while fresh (every open asks); replaced under mu_.
  std::atomic<std::shared_ptr<const DriveMap>> drives_;
  std::atomic<int64_t> drives_read_ns_{0};  // steady clock time of the last read
  struct ShortNameCacheEntry {
    int64_t change_ns;
    std::vector<std::string> names, shorts;
  };
  std::map<std::string, ShortNameCacheEntry> short_cache_;
  // By device: whether only the kernel sets change times, and the steady clock time that was
  // read (asked again after a second, as a device number may come back for another disk).
  std::mutex kernel_times_mu_;
  std::map<uint64_t, std::pair<bool, int64_t>> kernel_times_;
};

}  // namespace zefo
