/*
 * Sets up and reads the Wine-style machine folder. ChoosePrefixFolder picks where it lives, and
 * UserShellFolders finds the user's Documents, Desktop and similar folders through user-dirs.dirs.
 * EnsurePrefix creates dosdevices, drive_c and the user's shell folders as links to those folders,
 * and ReadDriveRoots maps each "x:" entry in dosdevices to the folder it resolves to.
 */
#include "platform/linux/prefix.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstring>
#include <fstream>
#include <map>
#include <cstdlib>
#include <memory>

namespace zefo {
namespace {

bool MakeFolders(const std::string& path) {
  std::string part;
  // Creates every ancestor in turn, then the path itself: "/a/b" makes "/a", then "/a/b". The
  // slash at index 0 is skipped so no empty name is passed, and folders that already exist are no
  // error.
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string Canonical(const std::string& path) {
  // realpath allocates the result when given nullptr, so the unique_ptr frees it. A path that does
  // not exist gives an empty string.
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : std::string();
}

std::string HomeFolder() {
  const char* home = getenv("HOME");
  if (home && *home) return home;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_dir ? pw->pw_dir : std::string();
}

bool IsFolder(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISDIR(st.st_mode);
}

// The folders user-dirs.dirs names: XDG_NAME_DIR="$HOME/..." or an absolute path.
std::map<std::string, std::string> ReadUserDirs(const std::string& home) {
  std::map<std::string, std::string> dirs;
  const char* config = getenv("XDG_CONFIG_HOME");
  const std::string file = (config && *config ? std::string(config) : home + "/.config") + "/user-dirs.dirs";
  std::ifstream in(file);
  std::string line;
  while (std::getline(in, line)) {
    const size_t eq = line.find('=');
    if (line.empty() || line[0] == '#' || eq == std::string::npos) continue;
    // With home /home/u, the line XDG_MUSIC_DIR="$HOME/Music" gives the key XDG_MUSIC_DIR and the
    // value /home/u/Music. Unquoted values, and those not absolute after expansion, are skipped.
    std::string value = line.substr(eq + 1);
    if (value.size() < 2 || value.front() != '"' || value.back() != '"') continue;
    value = value.substr(1, value.size() - 2);
    if (value.rfind("$HOME", 0) == 0) value = home + value.substr(5);
    if (value.empty() || value[0] != '/') continue;
    dirs[line.substr(0, eq)] = value;
  }
  return dirs;
}

// Makes the shell folder at path: a link to host, or a folder of its own.
bool MakeShellFolder(const std::string& path, const std::string& host) {
  // When host is empty or the link cannot be made, for example because something is already there,
  // a plain folder is made instead.
  if (!host.empty() && symlink(host.c_str(), path.c_str()) == 0) return true;
  return MakeFolders(path);
}

bool IsEmptyRealFolder(const std::string& path) {
  struct stat st;
  // lstat is used, not stat, so a link to a folder counts as no real folder and is left alone.
  if (lstat(path.c_str(), &st) != 0 || !S_ISDIR(st.st_mode)) return false;
  DIR* d = opendir(path.c_str());
  if (!d) return false;
  bool empty = true;
  while (dirent* e = readdir(d)) {
    if (std::strcmp(e->d_name, ".") != 0 && std::strcmp(e->d_name, "..") != 0) empty = false;
  }
  closedir(d);
  return empty;
}

}  // namespace

std::vector<ShellFolder> UserShellFolders() {
  static const struct {
    const char* name;
    const char* key;
  } kFolders[] = {{"Documents", "XDG_DOCUMENTS_DIR"}, {"Desktop", "XDG_DESKTOP_DIR"},
                  {"Downloads", "XDG_DOWNLOAD_DIR"},  {"Music", "XDG_MUSIC_DIR"},
                  {"Pictures", "XDG_PICTURES_DIR"},   {"Videos", "XDG_VIDEOS_DIR"}};
  const std::string home = HomeFolder();
  const std::map<std::string, std::string> dirs = home.empty() ? std::map<std::string, std::string>() : ReadUserDirs(home);
  std::vector<ShellFolder> out;
  for (const auto& f : kFolders) {
    std::string host;
    if (!home.empty()) {
      const auto it = dirs.find(f.key);
      host = it != dirs.end() ? it->second : home + "/" + f.name;
      const std::string real = Canonical(host);
      // A folder that is missing, or that resolves to the home folder itself, gives no host. The
      // shell folder then becomes a plain folder rather than a link to home.
      if (!IsFolder(host) || real.empty() || real == Canonical(home)) host.clear();
    }
    out.push_back({f.name, host});
  }
  return out;
}

std::string ChoosePrefixFolder(const std::string& given) {
  if (!given.empty()) return given;
  if (const char* wine = getenv("WINEPREFIX"); wine && *wine) return wine;
  if (const char* data = getenv("XDG_DATA_HOME"); data && *data) return std::string(data) + "/zefo/machine";
  const char* home = getenv("HOME");
  if (!home || !*home) {
    const passwd* pw = getpwuid(getuid());
    home = pw ? pw->pw_dir : "/tmp";
  }
  return std::string(home) + "/.local/share/zefo/machine";
}

std::string PrefixUserName() {
  if (const char* user = getenv("USER"); user && *user) return user;
  const passwd* pw = getpwuid(getuid());
  return pw && pw->pw_name ? pw->pw_name : "user";
}

Status EnsurePrefix(const std::string& prefix, const std::vector<ShellFolder>& shell_folders) {
  std::string dos = prefix + "/dosdevices";
  const std::string c = prefix + "/drive_c";
  const std::string user = c + "/users/" + PrefixUserName();
  struct stat st;
  if (stat(dos.c_str(), &st) == 0) {
    // Wine keeps its own prefixes (it stamps each one it made or updated): only a missing
    // shell folder is added there.
    const bool wine_kept = stat((prefix + "/.update-timestamp").c_str(), &st) == 0;
    // An existing prefix without the user's folder is left as it is.
    if (!IsFolder(user)) return Status::Ok();
    for (const ShellFolder& f : shell_folders) {
      const std::string path = user + "/" + f.name;
      if (lstat(path.c_str(), &st) != 0) {
        MakeShellFolder(path, f.host);
      } else if (!wine_kept && !f.host.empty() && IsEmptyRealFolder(path) && rmdir(path.c_str()) == 0) {
        MakeShellFolder(path, f.host);
      }
    }
    return Status::Ok();
  }
  const char* folders[] = {"/windows/system32", "/Program Files",
                           "/ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp"};
  // ok short-circuits, so after the first failure no further folder or link is made.
  bool ok = MakeFolders(dos);
  for (const char* f : folders) ok = ok && MakeFolders(c + f);
  ok = ok && MakeFolders(user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup");
  for (const ShellFolder& f : shell_folders) ok = ok && MakeShellFolder(user + "/" + f.name, f.host);
  // The c: link is relative, so it follows drive_c inside the same prefix. An existing c: or z:
  // entry is accepted.
  if (ok && symlink("../drive_c", (dos + "/c:").c_str()) != 0 && errno != EEXIST) ok = false;
  if (ok && symlink("/", (dos + "/z:").c_str()) != 0 && errno != EEXIST) ok = false;
  if (!ok) return Status::IoError("cannot create the machine folder " + prefix);
  return Status::Ok();
}

DriveRoots ReadDriveRoots(const std::string& prefix) {
  DriveRoots roots;
  const std::string dos = prefix + "/dosdevices";
  DIR* d = opendir(dos.c_str());
  if (!d) return roots;
  while (dirent* e = readdir(d)) {
    const char* n = e->d_name;
    // OR with 0x20 lowercases ASCII letters, so "C:" and "c:" both land at index 2.
    const char letter = static_cast<char>(n[0] | 0x20);
    if (letter < 'a' || letter > 'z' || n[1] != ':' || n[2] != '\0') continue;  // "c:", not "c::"
    // A link whose target is missing resolves to an empty root.
    roots[letter - 'a'] = Canonical(dos + "/" + n);
  }
  closedir(d);
  return roots;
}

}  // namespace zefo
