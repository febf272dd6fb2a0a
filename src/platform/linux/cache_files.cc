/*
 * Creates the folders above a host file one level at a time. Replaces a file whole by writing a
 * uniquely named sibling and renaming it over the target.
 */
#include "platform/linux/cache_files.h"

#include <fcntl.h>
#include <sys/stat.h>
#include <unistd.h>

#include <atomic>
#include <cerrno>
#include <random>

namespace zefo {
namespace {

// Loops because write may take fewer bytes than asked. EINTR is retried, and a zero or negative
// count fails.
bool WriteAll(int fd, std::string_view bytes) {
  while (!bytes.empty()) {
    const ssize_t n = write(fd, bytes.data(), bytes.size());
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    bytes.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace

bool MakeHostFolders(const std::string& path, mode_t mode) {
  // The search starts at index 1 so a leading slash gives no empty first part. For "/a/b" it makes
  // "/a", then "/a/b", and stops at npos.
  for (size_t at = path.find('/', 1);; at = path.find('/', at + 1)) {
    const std::string part = path.substr(0, at);
    if (mkdir(part.c_str(), mode) != 0 && errno != EEXIST) return false;
    if (at == std::string::npos) return true;
  }
}

bool ReplaceHostFile(const std::string& path, std::string_view head, std::string_view body, mode_t mode) {
  static std::atomic<uint64_t> serial{0};
  // The process id, the per-process counter and a random number keep concurrent writers apart.
  // O_EXCL then refuses any name that still collides.
  const std::string temp = path + ".tmp." + std::to_string(getpid()) + "." + std::to_string(++serial) + "." +
                           std::to_string(std::random_device{}());
  const int fd = open(temp.c_str(), O_WRONLY | O_CREAT | O_EXCL | O_CLOEXEC, mode);
  if (fd < 0) return false;
  const bool ok = WriteAll(fd, head) && WriteAll(fd, body);
  if (close(fd) != 0 || !ok || rename(temp.c_str(), path.c_str()) != 0) {
    unlink(temp.c_str());
    return false;
  }
  return true;
}

}  // namespace zefo
