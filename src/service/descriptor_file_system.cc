/*
 * Serves opens by thread. A Binding records a machine path and a descriptor under the calling
 * thread's id in bound_, and OpenFile, Identify and GetAttributes check that record before the
 * inner file system. A bound open must be for reading and of a regular file, and it gets a File
 * over a duplicate of the bound descriptor rather than the descriptor itself. bound_count_ lets
 * the common case of nothing bound skip the lock.
 */
#include "service/descriptor_file_system.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include "platform/linux/linux_file.h"

namespace zefo {

DescriptorFileSystem::Binding::Binding(DescriptorFileSystem* fs, const std::string& machine_path, int fd) : fs_(fs) {
  std::lock_guard lock(fs_->mu_);
  // The record is keyed by thread id, so a path bound on one thread is unseen from any other.
  fs_->bound_[std::this_thread::get_id()] = {machine_path, fd};
  ++fs_->bound_count_;
}

DescriptorFileSystem::Binding::~Binding() {
  std::lock_guard lock(fs_->mu_);
  fs_->bound_.erase(std::this_thread::get_id());
  --fs_->bound_count_;
}

int DescriptorFileSystem::BoundFd(const std::string& path) {
  // Path scans open every file through here: with nothing bound they pass without the lock.
  if (bound_count_.load(std::memory_order_acquire) == 0) return -1;
  std::lock_guard lock(mu_);
  const auto it = bound_.find(std::this_thread::get_id());
  // Only the exact path string bound by this thread matches.
  return it != bound_.end() && it->second.path == path ? it->second.fd : -1;
}

Status DescriptorFileSystem::OpenFile(const std::string& path, Access access, Disposition disposition,
                                      std::unique_ptr<File>* result) {
  const int fd = BoundFd(path);
  if (fd < 0) return inner()->OpenFile(path, access, disposition, result);
  // A bound name is never opened for writing, neither through its descriptor nor by its path.
  if (access != Access::kRead) return Status::Error(Status::Code::kAccessDenied, path + ": open for reading only");
  struct stat st;
  if (fstat(fd, &st) != 0 || !S_ISREG(st.st_mode)) return Status::Error(Status::Code::kNotAFile, path + ": not a file");
  // The duplicate is close-on-exec and separate from the bound descriptor.
  const int copy = fcntl(fd, F_DUPFD_CLOEXEC, 0);
  if (copy < 0) return ErrnoStatus(path);
  result->reset(new LinuxFile(copy, st));
  return Status::Ok();
}

bool DescriptorFileSystem::Identify(const std::string& path, FileIdentity* out) {
  // A bound path reports no identity, so nothing can match it by path.
  return BoundFd(path) < 0 && inner()->Identify(path, out);
}

uint32_t DescriptorFileSystem::GetAttributes(const std::string& path) {
  const uint32_t a = inner()->GetAttributes(path);
  // A bound name that is no file of its own (a stream's) is a plain file.
  return a == attr::kInvalid && BoundFd(path) >= 0 ? attr::kArchive : a;
}

}  // namespace zefo
