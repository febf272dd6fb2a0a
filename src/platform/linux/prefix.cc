#include "platform/linux/prefix.h"

#include <dirent.h>
#include <pwd.h>
#include <sys/stat.h>
#include <unistd.h>

#include <climits>
#include <cstdlib>
#include <memory>

namespace zefo {
namespace {

bool MakeFolders(const std::string& path) {
  std::string part;
  for (size_t i = 0; i <= path.size(); ++i) {
    if (i == path.size() || (path[i] == '/' && i > 0)) {
      part = path.substr(0, i);
      if (mkdir(part.c_str(), 0755) != 0 && errno != EEXIST) return false;
    }
  }
  return true;
}

std::string Canonical(const std::string& path) {
  std::unique_ptr<char, decltype(&free)> real(realpath(path.c_str(), nullptr), &free);
  return real ? std::string(real.get()) : std::string();
}

}  // namespace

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

Status EnsurePrefix(const std::string& prefix) {
  std::string dos = prefix + "/dosdevices";
  struct stat st;
  if (stat(dos.c_str(), &st) == 0) return Status::Ok();
  const std::string c = prefix + "/drive_c";
  const std::string user = c + "/users/" + PrefixUserName();
  const char* folders[] = {"/windows/system32", "/Program Files",
                           "/ProgramData/Microsoft/Windows/Start Menu/Programs/StartUp"};
  bool ok = MakeFolders(dos);
  for (const char* f : folders) ok = ok && MakeFolders(c + f);
  ok = ok && MakeFolders(user + "/Documents") &&
       MakeFolders(user + "/AppData/Roaming/Microsoft/Windows/Start Menu/Programs/Startup");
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
    const char letter = static_cast<char>(n[0] | 0x20);
    if (letter < 'a' || letter > 'z' || n[1] != ':' || n[2] != '\0') continue;  // "c:", not "c::"
    roots[letter - 'a'] = Canonical(dos + "/" + n);
  }
  closedir(d);
  return roots;
}

}  // namespace zefo
