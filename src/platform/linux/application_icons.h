// The icons the desktop gives Linux programs: the Icon of the desktop entry whose Exec (or
// TryExec) runs a program of that file name. Entries are read once, from the user's folder
// first ($XDG_DATA_HOME/applications), then each of $XDG_DATA_DIRS (/usr/local/share and
// /usr/share by default); the first entry for a program wins.
#pragma once

#include <map>
#include <mutex>
#include <string>
#include <vector>

namespace zefo {

std::vector<std::string> DefaultApplicationFolders();

// The program that an Exec line runs: its first word without quotes, after "env" and its
// assignments; empty when there is none.
std::string ExecProgram(const std::string& exec);

class ApplicationIcons {
 public:
  explicit ApplicationIcons(std::vector<std::string> folders = DefaultApplicationFolders())
      : folders_(std::move(folders)) {}

  // The icon's name (a theme name, or an absolute file) for a program's host path; empty
  // when no entry runs a program of its file name. Thread-safe.
  std::string IconOf(const std::string& host_program);

 private:
  void ReadEntries();

  std::vector<std::string> folders_;
  std::mutex mu_;
  bool read_ = false;
  std::map<std::string, std::string> icons_;  // program file name -> icon
};

}  // namespace zefo
