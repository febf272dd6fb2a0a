/*
 * Finds the host file of the Windows program a Wine process runs, by reading that process's
 * command line and environment from a proc-style directory. The prefix is WINEPREFIX, or else HOME
 * plus .wine. A drive-letter path is mapped through the prefix's dosdevices link, and a bare name
 * is looked up in the prefix's system32 folder. The result is canonicalized and must be a regular
 * file; otherwise an empty string is returned.
 */
#include "platform/linux/wine_process.h"

#include <limits.h>
#include <stdlib.h>
#include <sys/stat.h>

#include <fstream>
#include <sstream>
#include <vector>

namespace zefo {

namespace {

// The NUL-separated fields of a /proc file.
std::vector<std::string> Fields(const std::string& path) {
  // A file that cannot be read yields no fields. A final field without a trailing NUL is still
  // kept.
  std::ifstream in(path, std::ios::binary);
  std::stringstream s;
  s << in.rdbuf();
  std::vector<std::string> out;
  std::string field;
  for (char c : s.str()) {
    if (c == '\0') {
      out.push_back(field);
      field.clear();
    } else {
      field.push_back(c);
    }
  }
  if (!field.empty()) out.push_back(field);
  return out;
}

bool IsFile(const std::string& path) {
  struct stat st;
  return stat(path.c_str(), &st) == 0 && S_ISREG(st.st_mode);
}

std::string Canonical(const std::string& path) {
  char buf[PATH_MAX];
  return realpath(path.c_str(), buf) ? std::string(buf) : std::string();
}

}  // namespace

bool IsWineLoader(const std::string& host_path) {
  // With no slash, rfind returns npos and npos + 1 wraps to 0, so the whole string is the name.
  const std::string name = host_path.substr(host_path.rfind('/') + 1);
  return name == "wine" || name == "wine64" || name == "wine-preloader" || name == "wine64-preloader";
}

std::string WineProgramHostPath(uint32_t id, const std::string& proc) {
  const std::string base = proc + "/" + std::to_string(id);
  const std::vector<std::string> argv = Fields(base + "/cmdline");
  if (argv.empty() || argv[0].empty()) return "";
  std::string prefix, home;
  for (const std::string& e : Fields(base + "/environ")) {
    // A later entry overrides an earlier one, and an empty WINEPREFIX value falls back to HOME.
    if (e.rfind("WINEPREFIX=", 0) == 0) prefix = e.substr(11);
    if (e.rfind("HOME=", 0) == 0) home = e.substr(5);
  }
  if (prefix.empty()) prefix = home.empty() ? "" : home + "/.wine";
  if (prefix.empty()) return "";
  const std::string& program = argv[0];
  // Only the "X:\rest" form with something after the backslash is taken. OR-ing 0x20 lowers the
  // letter, so C: and c: share one dosdevices entry.
  if (program.size() > 3 && program[1] == ':' && program[2] == '\\') {
    const char letter = static_cast<char>(program[0] | 0x20);
    if (letter < 'a' || letter > 'z') return "";
    const std::string root = Canonical(prefix + "/dosdevices/" + letter + ":");
    if (root.empty()) return "";
    std::string rest = program.substr(3);
    for (char& c : rest) {
      if (c == '\\') c = '/';
    }
    // realpath follows the drive's link. When the drive root is /, the join avoids a double slash.
    const std::string host = Canonical((root == "/" ? "" : root) + "/" + rest);
    return !host.empty() && IsFile(host) ? host : "";
  }
  // A relative path containing separators is not resolved.
  if (program.find('\\') != std::string::npos || program.find('/') != std::string::npos) return "";
  const std::string system = prefix + "/drive_c/windows/system32/";
  // The name is tried as given, then with .exe appended.
  for (const std::string& candidate : {system + program, system + program + ".exe"}) {
    if (IsFile(candidate)) return Canonical(candidate);
  }
  return "";
}

}  // namespace zefo
