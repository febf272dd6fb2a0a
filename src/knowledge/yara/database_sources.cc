#include "knowledge/yara/database_sources.h"

#include <dirent.h>
#include <sys/stat.h>
#include <unistd.h>

#include <algorithm>
#include <cstdlib>

namespace zefo {
namespace {

char Lower(char c) { return (c >= 'A' && c <= 'Z') ? static_cast<char>(c - 'A' + 'a') : c; }

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

}  // namespace

std::vector<std::string> DefaultDatabasePaths(FileSystem& fs, const std::string& app_folder) {
  std::vector<std::string> paths;
  const std::string virdb = fs.ToHostPath(app_folder + "\\VirDb");
  if (!virdb.empty() && IsFolder(virdb)) paths.push_back(virdb);
  if (IsFolder(kFreshclamFolder)) paths.push_back(kFreshclamFolder);
  return paths;
}

bool HasExtension(const std::string& path, const std::vector<std::string>& exts) {
  const size_t slash = path.rfind('/');
  const size_t dot = path.rfind('.');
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
      if (name != "." && name != ".." && HasExtension(name, exts)) names.push_back(name);
    }
    closedir(dir);
    std::sort(names.begin(), names.end());
    const std::string base = given.back() == '/' ? given : given + "/";
    for (const std::string& name : names) {
      DatabaseFile f;
      if (IdentifyDatabaseFile(base + name, &f)) out->push_back(f);
    }
  }
  return true;
}

std::string UserCacheFolder() {
  const char* xdg = std::getenv("XDG_CACHE_HOME");
  if (xdg && *xdg == '/') return std::string(xdg) + "/zefo";
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/.cache/zefo";
}

std::string ServiceCacheFolder() { return geteuid() == 0 ? "/var/cache/zefo" : UserCacheFolder(); }

}  // namespace zefo
