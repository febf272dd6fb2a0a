/*
 * Picks and fills the program's data folder on Linux. ResolveAppFolder keeps the executable's
 * folder when it holds the database file and is writable. Otherwise it uses the user folder,
 * seeded from the executable's folder when that holds the data, else from the shipped folder.
 * Seeding copies each shipped file the user lacks and replaces the database only when the shipped
 * copy's write time is later.
 */
#include "platform/linux/app_folder.h"

#include <sys/stat.h>
#include <unistd.h>

#include <cstdlib>
#include <filesystem>
#include <system_error>

namespace zefo {
namespace fs = std::filesystem;

std::string ExecutableFolder() {
  std::error_code ec;
  const fs::path exe = fs::read_symlink("/proc/self/exe", ec);
  return ec ? std::string(".") : exe.parent_path().string();
}

std::string XdgFolder(const char* variable, const char* home_fallback) {
  const char* value = std::getenv(variable);
  // Only an absolute value counts; without HOME, the fallback goes under /tmp.
  if (value && *value == '/') return value;
  const char* home = std::getenv("HOME");
  return std::string(home && *home ? home : "/tmp") + "/" + home_fallback;
}

std::string UserAppFolder() { return XdgFolder("XDG_DATA_HOME", ".local/share") + "/zefo"; }

void MakePrivateParentFolders(const std::string& host_file) {
  const size_t slash = host_file.rfind('/');
  if (slash == std::string::npos || slash == 0) return;
  // Makes each prefix that ends at a slash, up to the last one: "/a/b/c.txt" makes "/a", then
  // "/a/b". mkdir errors, such as a folder already being there, are ignored.
  for (size_t p = host_file.find('/', 1); p != std::string::npos && p <= slash; p = host_file.find('/', p + 1)) {
    mkdir(host_file.substr(0, p).c_str(), 0700);
  }
}

std::string ResolveAppFolder(const std::string& exe_folder, const std::string& shipped_folder) {
  std::error_code ec;
  const bool holds_data = fs::is_regular_file(fs::path(exe_folder) / kShippedFiles[0], ec);
  if (holds_data && access(exe_folder.c_str(), W_OK) == 0) return exe_folder;
  const std::string user = UserAppFolder();
  SeedAppFolder(user, holds_data ? exe_folder : shipped_folder);
  return user;
}

void SeedAppFolder(const std::string& user, const std::string& shipped_folder) {
  std::error_code ec;
  fs::create_directories(user + "/Quarantine", ec);
  for (const char* relative : kShippedFiles) {
    const fs::path from = fs::path(shipped_folder) / relative, to = fs::path(user) / relative;
    if (!fs::is_regular_file(from, ec)) continue;
    const bool missing = !fs::exists(to, ec);
    const bool newer_database = !missing && std::string(relative) == "VirDb/db1.dbC" &&
                                fs::last_write_time(from, ec) > fs::last_write_time(to, ec);
    if (!missing && !newer_database) continue;
    fs::create_directories(to.parent_path(), ec);
    // Copied beside the target and renamed over it: a target is whole or absent.
    const fs::path part = to.string() + ".part";
    if (fs::copy_file(from, part, fs::copy_options::overwrite_existing, ec)) fs::rename(part, to, ec);
    // When the copy or the rename fails, the partial file is removed.
    if (ec) fs::remove(part, ec);
  }
}

}  // namespace zefo
