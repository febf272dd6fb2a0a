/*
 * Makes the files that hold INSTREAM data and appends to them. An unnamed file is tried first;
 * otherwise a randomly named file is made and unlinked at once.
 */
#include "service/stream_store.h"

#include <fcntl.h>
#include <unistd.h>

#include <cerrno>
#include <cstdlib>
#include <vector>

namespace zefo {

UniqueFd TempStreamStore::Create() {
#ifdef O_TMPFILE
  int fd = open(folder_.c_str(), O_TMPFILE | O_RDWR | O_CLOEXEC, 0600);
  if (fd >= 0) return UniqueFd(fd);
#endif
  // File systems without unnamed files: a private name, removed at once.
  std::string name = folder_ + "/zefod-stream-XXXXXX";
  std::vector<char> buf(name.begin(), name.end());
  buf.push_back('\0');
  // mkostemp fills in the X's in place, so it needs a writable, terminated copy of the name.
  int named = mkostemp(buf.data(), O_CLOEXEC);
  if (named < 0) return UniqueFd();
  unlink(buf.data());
  return UniqueFd(named);
}

bool TempStreamStore::Append(int fd, std::string_view data) {
  while (!data.empty()) {
    const ssize_t n = write(fd, data.data(), data.size());
    // An interrupted write is retried. A zero-byte write counts as failure, so the loop cannot
    // spin.
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) return false;
    data.remove_prefix(static_cast<size_t>(n));
  }
  return true;
}

}  // namespace zefo
