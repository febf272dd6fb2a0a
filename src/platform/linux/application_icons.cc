/*
 * Maps program file names to icon names from desktop entry files. ReadEntries goes through each
 * application folder's .desktop files in name order and reads Exec, TryExec and Icon from the
 * [Desktop Entry] group. It files the icon under the file name of the program Exec starts and
 * under that of TryExec. IconOf reads the entries once, on its first call under the mutex, then
 * matches by file name alone.
 */
#include "platform/linux/application_icons.h"

#include <dirent.h>

#include <algorithm>
#include <cstdlib>
#include <fstream>
#include <memory>

#include "platform/linux/app_folder.h"

namespace zefo {
namespace {

constexpr size_t kMaxEntries = 20000;

// With no slash, rfind gives npos, and npos + 1 wraps to 0, so the whole string is kept.
std::string FileName(const std::string& path) { return path.substr(path.rfind('/') + 1); }

// The words of an Exec line, with double quotes taken off (the desktop entry's quoting).
std::vector<std::string> Words(const std::string& exec) {
  std::vector<std::string> words;
  std::string word;
  bool quoted = false, any = false;
  for (size_t i = 0; i < exec.size(); ++i) {
    const char c = exec[i];
    if (c == '"') {
      // A quote toggles quoting and marks a word, so "" on its own yields an empty word.
      quoted = !quoted, any = true;
    } else if (c == '\\' && quoted && i + 1 < exec.size()) {
      word += exec[++i];
    } else if ((c == ' ' || c == '\t') && !quoted) {
      if (any || !word.empty()) words.push_back(word);
      word.clear(), any = false;
    } else {
      word += c;
    }
  }
  if (any || !word.empty()) words.push_back(word);
  return words;
}

}  // namespace

std::vector<std::string> DefaultApplicationFolders() {
  std::vector<std::string> folders = {XdgFolder("XDG_DATA_HOME", ".local/share") + "/applications"};
  const char* dirs = getenv("XDG_DATA_DIRS");
  std::string list = dirs && dirs[0] ? dirs : "/usr/local/share:/usr/share";
  // Splits on ':' and keeps only absolute entries: "/usr/share::rel" gives /usr/share/applications
  // alone.
  for (size_t b = 0; b <= list.size();) {
    const size_t e = std::min(list.find(':', b), list.size());
    if (e > b && list[b] == '/') folders.push_back(list.substr(b, e - b) + "/applications");
    b = e + 1;
  }
  return folders;
}

std::string ExecProgram(const std::string& exec) {
  const std::vector<std::string> words = Words(exec);
  size_t i = 0;
  if (i < words.size() && FileName(words[i]) == "env") {
    ++i;
    // Skips assignments and options after env: "env LANG=C -u FOO /usr/bin/app %U" gives
    // "/usr/bin/app".
    while (i < words.size() && (words[i].find('=') != std::string::npos || words[i].rfind("-", 0) == 0)) {
      i += words[i] == "-u" || words[i] == "--unset" ? 2 : 1;  // these take a name
    }
  }
  return i < words.size() ? words[i] : std::string();
}

void ApplicationIcons::ReadEntries() {
  size_t seen = 0;
  for (const std::string& folder : folders_) {
    std::unique_ptr<DIR, int (*)(DIR*)> dir(opendir(folder.c_str()), closedir);
    if (!dir) continue;
    std::vector<std::string> names;
    while (dirent* e = readdir(dir.get())) {
      const std::string name = e->d_name;
      if (name.size() > 8 && name.compare(name.size() - 8, 8, ".desktop") == 0) names.push_back(name);
    }
    std::sort(names.begin(), names.end());
    for (const std::string& name : names) {
      // The count runs across all folders, so at most kMaxEntries files are read in total.
      if (++seen > kMaxEntries) return;
      std::ifstream in(folder + "/" + name);
      std::string line, exec, try_exec, icon;
      bool main_group = false;
      while (std::getline(in, line)) {
        if (!line.empty() && line[0] == '[') {
          // Any section header switches groups, and only keys in [Desktop Entry] count.
          main_group = line == "[Desktop Entry]";
          continue;
        }
        if (!main_group) continue;
        if (line.rfind("Exec=", 0) == 0) exec = line.substr(5);
        else if (line.rfind("TryExec=", 0) == 0) try_exec = line.substr(8);
        else if (line.rfind("Icon=", 0) == 0) icon = line.substr(5);
      }
      if (icon.empty()) continue;
      for (const std::string& program : {ExecProgram(exec), try_exec}) {
        // emplace keeps the first icon for a name. The user's folder, listed first, beats the
        // system folders, and within a folder the earliest file name wins.
        if (!program.empty()) icons_.emplace(FileName(program), icon);
      }
    }
  }
}

std::string ApplicationIcons::IconOf(const std::string& host_program) {
  std::lock_guard lock(mu_);
  if (!read_) {
    read_ = true;
    ReadEntries();
  }
  const auto it = icons_.find(FileName(host_program));
  return it == icons_.end() ? std::string() : it->second;
}

}  // namespace zefo
