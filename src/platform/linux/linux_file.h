// A File over a host file descriptor.
#pragma once

#include <sys/stat.h>

#include <memory>

#include "platform/file_system.h"

namespace zefo {

// The size is taken once at open and kept up to date by this handle's own writes, and the
// first kHeadBytes of the file are read once on the first read that starts in them, so that
// the many small window reads of a check cost one system call. A read that runs past the
// head takes the rest from the file.
class LinuxFile : public File {
 public:
  // Covers what the checks read near the start of a file: the PE headers and windows, the
  // fingerprint sample (to byte 4,300) and the 4,500 bytes the keyword checks take first.
  static constexpr int64_t kHeadBytes = 4608;
  // st: the file's status as it was opened.
  LinuxFile(int fd, const struct stat& st);
  ~LinuxFile() override;
  LinuxFile(const LinuxFile&) = delete;
  LinuxFile& operator=(const LinuxFile&) = delete;

  int64_t Size() override;
  bool IdentityWhenOpened(FileIdentity* out) override;
  // Whether the kernel sets the change times of the file system it was opened on (told by
  // the file system that opened it; false until then).
  void set_trusted_times(bool trusted) { opened_.trusted_times = trusted; }
  bool Identity(FileIdentity* out) override;
  int64_t ReadAt(int64_t offset, void* buf, int64_t n) override;
  int64_t WriteAt(int64_t offset, const void* buf, int64_t n) override;
  bool Truncate(int64_t size) override;
  bool Sync() override;

 private:
  int64_t PRead(int64_t offset, char* p, int64_t n);
  int fd_;
  int64_t size_;
  FileIdentity opened_;
  void ForgetHead() { head_.reset(); head_size_ = 0; }
  std::unique_ptr<char[]> head_;  // the first head_size_ bytes of the file, once read
  int64_t head_size_ = 0;
};

// Opens a regular host file without blocking; flags are open(2) flags (O_CREAT, O_EXCL, the
// access mode). Anything that is not a regular file fails with kNotAFile or kIsAFolder.
// Messages name the file as `shown`.
Status OpenHostFile(const std::string& host_path, const std::string& shown, int flags,
                    std::unique_ptr<File>* result);

// The identity of a status (trusted_times left false).
FileIdentity IdentityOfStatus(const struct stat& st);
// Whether files of a file system of this type (statfs's f_type) have change times that only
// the kernel sets, in nanoseconds.
bool KernelKeepsChangeTime(int64_t file_system_type);

// Status for the current errno, naming `what`.
Status ErrnoStatus(const std::string& what);

}  // namespace zefo
