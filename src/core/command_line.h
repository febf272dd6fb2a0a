// The program's command line: "/S <path>|<path>|..." (context-menu start), "/U" (window
// start), anything else (background start). The switches match in any letter case.
#pragma once

#include <functional>
#include <string>
#include <vector>

namespace zefo {

enum class StartMode { kContextMenu, kWindow, kBackground };

struct StartRequest {
  StartMode mode = StartMode::kBackground;
  // Context-menu start: the raw path list (the text from the 4th character on) and its
  // pieces split at every "|", empty pieces kept. The piece after the last "|" is never a
  // path to scan.
  std::string pending_target;
  std::vector<std::string> context_menu_paths;
};

// Cuts the argument text (the command line without the program's own path).
StartRequest ParseCommandLine(const std::string& arguments);

// The argument text of a program started on the host: the arguments joined by blanks, and in
// a context-menu start every piece of the path list that is a host path ("/home/u/a.exe")
// given as its machine path (to_machine maps it; a piece it cannot map stays as it is).
std::string ArgumentText(const std::vector<std::string>& arguments,
                         const std::function<std::string(const std::string&)>& to_machine);

// The pieces of text split at every separator, empty pieces kept; none for empty text.
std::vector<std::string> SplitPieces(const std::string& text, char separator);

}  // namespace zefo
