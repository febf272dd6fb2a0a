/*
 * Provides a File over a POSIX descriptor. OpenHostFile makes sure the path is a regular file,
 * opens it, and wraps the descriptor together with its size and stat identity taken at open. Reads
 * that start below kHeadBytes are served from a head cache filled on first use; WriteAt and
 * Truncate update the tracked size and drop the head, so the next read fetches it again.
 * ErrnoStatus maps errno onto Status codes, and KernelKeepsChangeTime accepts only the listed
 * filesystem types.
 */
#include "platform/linux/linux_file.h"

#include <fcntl.h>
#include <linux/magic.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cerrno>
#include <cstring>

namespace zefo {

// The object owns the descriptor and closes it when destroyed.
LinuxFile::~LinuxFile() { close(fd_); }

// Returns the size tracked from open, writes and truncation, not a fresh fstat, so a change made
// through another descriptor is not reflected.
int64_t LinuxFile::Size() { return size_; }

LinuxFile::LinuxFile(int fd, const struct stat& st)
    : fd_(fd), size_(static_cast<int64_t>(st.st_size)), opened_(IdentityOfStatus(st)) {}

bool KernelKeepsChangeTime(int64_t type) {
  switch (type) {
    case EXT4_SUPER_MAGIC:  // ext2, ext3 and ext4
    case XFS_SUPER_MAGIC:
    case BTRFS_SUPER_MAGIC:
    case TMPFS_MAGIC:
    case F2FS_SUPER_MAGIC:
    case OVERLAYFS_SUPER_MAGIC:
    case 0x2fc12fc1:  // zfs
    case 0xca451a4e:  // bcachefs
      return true;
    default:
      return false;
  }
}

FileIdentity IdentityOfStatus(const struct stat& st) {
  FileIdentity id;
  id.device = st.st_dev;
  id.inode = st.st_ino;
  id.size = st.st_size;
  // Times become nanoseconds since the epoch; for example, 2 s and 5 ns gives 2000000005.
  id.modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  id.changed_ns = static_cast<int64_t>(st.st_ctim.tv_sec) * 1000000000 + st.st_ctim.tv_nsec;
  return id;
}

bool LinuxFile::IdentityWhenOpened(FileIdentity* out) {
  *out = opened_;
  return true;
}

bool LinuxFile::Identity(FileIdentity* out) {
  struct stat st;
  if (fstat(fd_, &st) != 0) return false;
  *out = IdentityOfStatus(st);
  return true;
}

int64_t LinuxFile::ReadAt(int64_t offset, void* buf, int64_t n) {
  if (offset < 0 || n < 0) return -1;
  char* p = static_cast<char*>(buf);
  // A read that starts past the head goes straight to the file.
  if (offset >= kHeadBytes) return PRead(offset, p, n);
  if (!head_) {
    head_.reset(new char[kHeadBytes]);  // not zero-filled: only the bytes read are used
    const int64_t got = PRead(0, head_.get(), kHeadBytes);
    if (got < 0) {
      ForgetHead();
      return -1;
    }
    head_size_ = got;
  }
  // An offset inside kHeadBytes but past a short head is the end of the file.
  if (offset >= head_size_) return 0;
  const int64_t k = std::min(n, head_size_ - offset);
  std::memcpy(p, head_.get() + offset, static_cast<size_t>(k));
  if (k == n || head_size_ < kHeadBytes) return k;  // a short head is the whole file
  // The rest after the head is read from the file; if that read fails, the head bytes already
  // copied are still returned.
  return k + std::max<int64_t>(0, PRead(offset + k, p + k, n - k));
}

int64_t LinuxFile::PRead(int64_t offset, char* p, int64_t n) {
  int64_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd_, p + done, static_cast<size_t>(n - done), offset + done);
    if (r < 0 && errno == EINTR) continue;
    // A failure after some bytes returns those bytes, so the caller sees a short read instead of
    // losing what was read.
    if (r < 0) return done > 0 ? done : -1;
    if (r == 0) break;
    done += r;
  }
  return done;
}

int64_t LinuxFile::WriteAt(int64_t offset, const void* buf, int64_t n) {
  if (offset < 0 || n < 0) return -1;
  const char* p = static_cast<const char*>(buf);
  int64_t done = 0;
  while (done < n) {
    ssize_t r = pwrite(fd_, p + done, static_cast<size_t>(n - done), offset + done);
    if (r < 0 && errno == EINTR) continue;
    if (r <= 0) break;
    done += r;
  }
  // A write past the end grows the tracked size; for example, 10 bytes at offset 90 on a 50-byte
  // file make it 100.
  if (done > 0 && offset + done > size_) size_ = offset + done;
  ForgetHead();  // the next read takes the head afresh
  // A zero-length write returns 0; any other write that wrote nothing returns -1.
  return done > 0 || n == 0 ? done : -1;
}

bool LinuxFile::Truncate(int64_t size) {
  if (ftruncate(fd_, size) != 0) return false;
  size_ = size;
  ForgetHead();
  return true;
}

bool LinuxFile::Sync() { return fsync(fd_) == 0; }

Status ErrnoStatus(const std::string& what) {
  // errno is saved first, because building the strings could change it.
  int e = errno;
  std::string text = what + ": " + std::strerror(e);
  switch (e) {
    case ENOENT:
    case ENOTDIR:
      return Status::Error(Status::Code::kNotFound, what + ": not found");
    case EACCES:
    case EPERM:
    case EROFS:
      return Status::Error(Status::Code::kAccessDenied, what + ": access denied");
    case EEXIST:
      return Status::Error(Status::Code::kAlreadyExists, what + ": already exists");
    case EISDIR:
      return Status::Error(Status::Code::kIsAFolder, what + ": is a folder");
    default:
      return Status::IoError(text);
  }
}

Status OpenHostFile(const std::string& host_path, const std::string& shown, int flags,
                    std::unique_ptr<File>* result) {
  struct stat st;
  // Before opening for writing, make sure no device or FIFO is opened; a read-only open is
  // checked after the fact (it cannot block, and the handle is closed at once).
  const bool writing = (flags & O_ACCMODE) != O_RDONLY;
  // An O_EXCL open creates a new file, so nothing existing is checked; a path that stat cannot
  // find is left for open to report.
  if (writing && (flags & O_EXCL) == 0 && stat(host_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::Error(Status::Code::kIsAFolder, shown + ": is a folder");
    if (!S_ISREG(st.st_mode)) return Status::Error(Status::Code::kNotAFile, shown + ": not a regular file");
  }
  // O_NONBLOCK keeps the open of a FIFO from hanging, and O_NOCTTY keeps a terminal from becoming
  // the controlling terminal.
  int fd = open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoStatus(shown);
  // A descriptor that is not a regular file is closed before the error returns, so no handle is
  // handed out.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    const bool folder = S_ISDIR(st.st_mode);
    close(fd);
    if (folder) return Status::Error(Status::Code::kIsAFolder, shown + ": is a folder");
    return Status::Error(Status::Code::kNotAFile, shown + ": not a regular file");
  }
  // O_NONBLOCK stays: it changes nothing for regular files.
  *result = std::make_unique<LinuxFile>(fd, st);
  return Status::Ok();
}

}  // namespace zefo
