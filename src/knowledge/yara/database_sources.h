// Where a signature set comes from: a list of folders and files (host paths), and the files
// of one kind found there. Shared by the loaders of every database kind.
#pragma once

#include <cstdint>
#include <string>
#include <vector>

#include "platform/file_system.h"

namespace zefo {

// One database file as it was when listed.
struct DatabaseFile {
  std::string path;  // host path
  uint64_t device = 0, inode = 0;
  int64_t size = 0;
  int64_t modified_ns = 0;
};

// Whether path's extension is one of exts (".yar", ...), letter case aside.
bool HasExtension(const std::string& path, const std::vector<std::string>& exts);

// The files of the set whose extension is one of exts, in the order of paths: a folder gives
// its regular files (dot-files too, not its sub-folders) sorted by name; a file is taken when
// its extension is one of exts. False with *error for a path that is neither a file nor a
// folder, or a folder that cannot be listed.
bool ListDatabaseFiles(const std::vector<std::string>& paths, const std::vector<std::string>& exts,
                       std::vector<DatabaseFile>* out, std::string* error);

// The identity of one file (links followed); false when it is not a regular file.
bool IdentifyDatabaseFile(const std::string& path, DatabaseFile* out);

}  // namespace zefo
