/*
 * Reads and writes DOS attribute bits for host files by trying three stores in order. The first is
 * the FAT ioctls on FAT mounts, then the user.DOSATTRIB extended attribute as hex text, and last
 * the mode bits and the name. Reading adds the directory bit for folders and turns an empty set
 * into kNormal. Writing keeps only the kStorable bits and mirrors read-only into a file's write
 * bits.
 */
#include "platform/linux/dos_attributes.h"

#include <fcntl.h>
#include <linux/msdos_fs.h>
#include <sys/ioctl.h>
#include <sys/xattr.h>
#include <unistd.h>

#include <cstdio>
#include <cstdlib>

#include "platform/file_system.h"

namespace zefo {
namespace {

constexpr char kXattrName[] = "user.DOSATTRIB";

bool FatIoctl(const std::string& path, bool is_dir, unsigned long request, uint32_t* value) {
  // O_NONBLOCK and O_NOCTTY keep the open from blocking on a FIFO or device, or from taking a
  // terminal.
  int fd = open(path.c_str(), O_RDONLY | O_NONBLOCK | O_CLOEXEC | O_NOCTTY | (is_dir ? O_DIRECTORY : 0));
  if (fd < 0) return false;
  bool ok = ioctl(fd, request, value) == 0;
  close(fd);
  return ok;
}

bool ReadXattr(const std::string& path, uint32_t* value) {
  char buf[64];
  // One byte is held back for the NUL written below.
  ssize_t n = getxattr(path.c_str(), kXattrName, buf, sizeof(buf) - 1);
  // At least three bytes are needed: the 0x prefix and one digit.
  if (n <= 2) return false;
  buf[n] = 0;
  if (buf[0] != '0' || (buf[1] != 'x' && buf[1] != 'X')) return false;  // binary Samba blob
  char* end = nullptr;
  unsigned long v = std::strtoul(buf + 2, &end, 16);
  // No hex digit after the prefix means no value.
  if (end == buf + 2) return false;
  *value = static_cast<uint32_t>(v);
  return true;
}

}  // namespace

uint32_t ReadDosAttributes(const std::string& host_path, const struct stat& st, bool on_fat,
                           const std::string& name) {
  const bool is_dir = S_ISDIR(st.st_mode);
  uint32_t stored = 0;
  bool have = false;
  if (on_fat) have = FatIoctl(host_path, is_dir, FAT_IOCTL_GET_ATTRIBUTES, &stored);
  if (!have) have = ReadXattr(host_path, &stored);
  if (!have) {
    stored = 0;
    // With nothing stored, the attributes are inferred: no write bits means read-only, a leading
    // dot means hidden, and files get archive.
    if ((st.st_mode & 0222) == 0) stored |= attr::kReadOnly;
    if (!name.empty() && name[0] == '.') stored |= attr::kHidden;
    if (!is_dir) stored |= attr::kArchive;
  }
  uint32_t a = stored & attr::kStorable;
  // For files the mode wins over a stored value: a file without write bits always reads as
  // read-only.
  if ((st.st_mode & 0222) == 0 && !is_dir) a |= attr::kReadOnly;
  if (is_dir) a |= attr::kDirectory;
  // An empty set is reported as kNormal, never as 0.
  if (a == 0) a = attr::kNormal;
  return a;
}

bool WriteDosAttributes(const std::string& host_path, const struct stat& st, bool on_fat,
                        uint32_t attributes) {
  const bool is_dir = S_ISDIR(st.st_mode);
  uint32_t a = attributes & attr::kStorable;
  if (on_fat) {
    // Only these four bits go into the FAT byte. If the ioctl fails, the attribute and mode path
    // below is used.
    uint32_t fat = a & (attr::kReadOnly | attr::kHidden | attr::kSystem | attr::kArchive);
    if (FatIoctl(host_path, is_dir, FAT_IOCTL_SET_ATTRIBUTES, &fat)) return true;
  }
  bool ok = true;
  if (!is_dir) {
    mode_t mode = st.st_mode & 07777;
    // Setting read-only clears every write bit, and clearing it restores only the owner's. For
    // example 0644 becomes 0444, and then 0644 again.
    mode_t want = (a & attr::kReadOnly) ? (mode & ~0222) : (mode | 0200);
    if (want != mode) ok = chmod(host_path.c_str(), want) == 0;
  }
  char text[16];
  int n = std::snprintf(text, sizeof(text), "0x%x", a);
  if (setxattr(host_path.c_str(), kXattrName, text, static_cast<size_t>(n), 0) != 0) {
    // No extended attributes here: only the read-only bit can be kept (in the mode).
    if (errno != ENOTSUP && errno != EOPNOTSUPP) return false;
  }
  return ok;
}

}  // namespace zefo
