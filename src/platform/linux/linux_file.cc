#include "platform/linux/linux_file.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

namespace zefo {

LinuxFile::~LinuxFile() { close(fd_); }

int64_t LinuxFile::Size() { return size_; }

int64_t LinuxFile::ReadAt(int64_t offset, void* buf, int64_t n) {
  if (offset < 0 || n < 0) return -1;
  char* p = static_cast<char*>(buf);
  int64_t done = 0;
  while (done < n) {
    ssize_t r = pread(fd_, p + done, static_cast<size_t>(n - done), offset + done);
    if (r < 0 && errno == EINTR) continue;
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
  if (done > 0 && offset + done > size_) size_ = offset + done;
  return done > 0 || n == 0 ? done : -1;
}

bool LinuxFile::Truncate(int64_t size) {
  if (ftruncate(fd_, size) != 0) return false;
  size_ = size;
  return true;
}

bool LinuxFile::Sync() { return fsync(fd_) == 0; }

Status ErrnoStatus(const std::string& what) {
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
  if ((flags & O_EXCL) == 0 && stat(host_path.c_str(), &st) == 0) {
    if (S_ISDIR(st.st_mode)) return Status::Error(Status::Code::kIsAFolder, shown + ": is a folder");
    if (!S_ISREG(st.st_mode)) return Status::Error(Status::Code::kNotAFile, shown + ": not a regular file");
  }
  int fd = open(host_path.c_str(), flags | O_NONBLOCK | O_NOCTTY | O_CLOEXEC, 0666);
  if (fd < 0) return ErrnoStatus(shown);
  // The name may have been swapped for something else between stat and open.
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) {
    close(fd);
    return Status::Error(Status::Code::kNotAFile, shown + ": not a regular file");
  }
  // O_NONBLOCK stays: it changes nothing for regular files.
  *result = std::make_unique<LinuxFile>(fd, static_cast<int64_t>(st.st_size));
  return Status::Ok();
}

}  // namespace zefo
