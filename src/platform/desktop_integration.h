// What the user's desktop sees of the autostart and context-menu options: a logon entry
// that starts the program, and the file managers' actions that scan the selection. Every
// failure is silent; the state can be read back.
#pragma once

#include <string>
#include <vector>

namespace zefo {

class DesktopIntegration {
 public:
  virtual ~DesktopIntegration() = default;
  // Writes (on) or removes (off) the logon entry that starts the program with "/U".
  virtual void SetAutostart(bool on) = 0;
  // Installs (on) or removes (off) the file managers' "scan the selection" actions, which
  // start the program with "/S" and the selected paths, each followed by "|".
  virtual void SetFileManagerActions(bool on) = 0;
  // The files that are in place now, one line each ("autostart: PATH", "action: PATH").
  virtual std::vector<std::string> State() = 0;
};

}  // namespace zefo
