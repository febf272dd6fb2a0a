/*
 * Finds a set's database files. The given paths are taken in order, folders are listed and sorted
 * by name, and each file is filtered by extension and identified through stat.
 */
#include "knowledge/yara/database_sources.h"

#include <dirent.h>
#include <sys/stat.h>

#include <algorithm>

namespace zefo {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

}  // namespace

bool HasExtension(const std::string& path, const std::vector<std::string>& exts) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
  // The dot must come after the last slash, so "rules.d/x" has no extension. The extension keeps
  // its dot and is lowered to ASCII lower case, so ".YAR" matches an entry ".yar" in exts.
  if (dot == std::string::npos || (slash != std::string::npos && dot < slash)) return false;
  std::string ext = path.substr(dot);
  std::transform(ext.begin(), ext.end(), ext.begin(), Lower);
  return std::find(exts.begin(), exts.end(), ext) != exts.end();
}

bool IdentifyDatabaseFile(const std::string& path, DatabaseFile* out) {
  struct stat st;
  if (stat(path.c_str(), &st) != 0 || !S_ISREG(st.st_mode)) return false;
  out->path = path;
  out->device = st.st_dev;
  out->inode = st.st_ino;
  out->size = st.st_size;
  // Packs seconds and nanoseconds into one count of nanoseconds.
  out->modified_ns = static_cast<int64_t>(st.st_mtim.tv_sec) * 1000000000 + st.st_mtim.tv_nsec;
  return true;
}

bool ListDatabaseFiles(const std::vector<std::string>& paths, const std::vector<std::string>& exts,
                       std::vector<DatabaseFile>* out, std::string* error) {
  for (const std::string& given : paths) {
    struct stat st;
    if (stat(given.c_str(), &st) != 0) {
      *error = given + ": no such file or folder";
      return false;
    }
    if (S_ISREG(st.st_mode)) {
      DatabaseFile f;
      // A named file with another extension is skipped, not reported as an error.
      if (HasExtension(given, exts) && IdentifyDatabaseFile(given, &f)) out->push_back(f);
      continue;
    }
    if (!S_ISDIR(st.st_mode)) {
      *error = given + ": neither a file nor a folder";
      return false;
    }
    DIR* dir = opendir(given.c_str());
    if (!dir) {
      *error = given + ": the folder cannot be listed";
      return false;
    }
    std::vector<std::string> names;
    while (const dirent* e = readdir(dir)) {
      const std::string name = e->d_name;
      // Names are filtered before any stat. IdentifyDatabaseFile below then drops any entry that
      // is not a regular file, sub-folders included.
      if (name != "." && name != ".." && HasExtension(name, exts)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    // given cannot be empty here, since stat of an empty path fails above. A trailing slash is not
    // doubled.
    const std::string base = given.back() == '/' ? given : given + "/";
    for (const std::string& name : names) {
      DatabaseFile f;
      if (IdentifyDatabaseFile(base + name, &f)) out->push_back(f);
    }
  }
  return true;
}



}  // namespace zefo
