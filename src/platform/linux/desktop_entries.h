// The Linux desktop's side of autostart and the context menu: an XDG autostart entry that
// starts the program with "/U", and "scan the selection" actions for Nautilus (a script),
// Nemo (an action file), Thunar (a custom action in uca.xml, other actions kept) and Dolphin
// (a service menu). Every action runs one helper script that starts the program with "/S"
// and the selected paths, each followed by "|", as one argument: the paths are never parsed
// by a shell, so no file name can change the command.
#pragma once

#include <string>
#include <vector>

#include "platform/desktop_integration.h"

namespace zefo {

class DesktopEntries : public DesktopIntegration {
 public:
  // program: host path of the executable; data_home and config_home: the XDG folders
  // (empty: $XDG_DATA_HOME or ~/.local/share, $XDG_CONFIG_HOME or ~/.config).
  DesktopEntries(std::string program, std::string data_home = "", std::string config_home = "");

  void SetAutostart(bool on) override;
  void SetFileManagerActions(bool on) override;
  std::vector<std::string> State() override;

  std::string AutostartFile() const;
  std::string HelperScript() const;
  // The action files that belong wholly to this program (Thunar's shared file is apart).
  std::vector<std::string> ActionFiles() const;
  std::string ThunarActions() const;

 private:
  std::string program_, data_home_, config_home_;
};

// An argument of a desktop entry's Exec key, quoted as the entry format asks; empty for a
// text that cannot be written there (a line feed).
std::string DesktopExecArgument(const std::string& arg);
// A text in single quotes for a POSIX shell.
std::string ShellQuoted(const std::string& arg);

}  // namespace zefo
