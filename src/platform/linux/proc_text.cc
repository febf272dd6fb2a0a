/*
 * Reads in 8 KiB chunks until end of file and retries reads that a signal interrupted; any other
 * error discards what was read, so false always leaves text empty.
 */
#include "platform/linux/proc_text.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>

#include "platform/unique_fd.h"

namespace zefo {

bool ReadProcText(const std::string& path, std::string* text) {
  text->clear();
  const UniqueFd fd(open(path.c_str(), O_RDONLY | O_CLOEXEC));
  if (!fd.valid()) return false;
  char buf[8192];
  for (;;) {
    const ssize_t n = read(fd.get(), buf, sizeof buf);
    if (n < 0 && errno == EINTR) continue;
    if (n < 0) {
      text->clear();
      return false;
    }
    if (n == 0) return true;
    text->append(buf, static_cast<size_t>(n));
  }
}

}  // namespace zefo
