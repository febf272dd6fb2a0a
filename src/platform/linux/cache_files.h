// Files of a cache folder on host paths (the user's $XDG_CACHE_HOME/zefo, the service's
// CacheDirectory): the folders above a file made as needed, and a file replaced whole.
#pragma once

#include <sys/types.h>

#include <string>
#include <string_view>

namespace zefo {

// Makes every missing folder of path with mode; true when all of them exist afterwards.
bool MakeHostFolders(const std::string& path, mode_t mode);

// Writes head then body to a new file of its own name beside path, with mode, and renames it
// over path, so that a reader sees the old file or the new one whole. No fsync: a file cut
// short by a crash must fail its reader's checks. False (and no file left) on any failure.
bool ReplaceHostFile(const std::string& path, std::string_view head, std::string_view body, mode_t mode);

}  // namespace zefo
