/*
 * Reads and rebuilds the program's start arguments. ParseCommandLine picks the mode from the first
 * two characters and splits the path list at '|' with SplitPieces. ArgumentText joins the host
 * arguments and maps each host path in a /S list to its machine path, one piece at a time. The
 * separators are kept, so ParseCommandLine splits the result into the same pieces.
 */
#include "core/command_line.h"

#include "platform/machine_path.h"

namespace zefo {

std::vector<std::string> SplitPieces(const std::string& text, char separator) {
  std::vector<std::string> pieces;
  if (text.empty()) return pieces;
  size_t start = 0;
  // For example, "a||b" gives "a", "" and "b"; a trailing separator gives an empty last piece.
  for (size_t bar; (bar = text.find(separator, start)) != std::string::npos; start = bar + 1) {
    pieces.push_back(text.substr(start, bar - start));
  }
  pieces.push_back(text.substr(start));
  return pieces;
}

StartRequest ParseCommandLine(const std::string& arguments) {
  StartRequest r;
  const std::string flag = AsciiUpper(arguments.substr(0, 2));
  if (flag == "/S") {
    r.mode = StartMode::kContextMenu;
    // The list starts at index 3, after the switch and one separator character, so "/S" and "/S "
    // both give no pieces.
    r.pending_target = arguments.size() >= 4 ? arguments.substr(3) : std::string();
    r.context_menu_paths = SplitPieces(r.pending_target, '|');
  } else if (flag == "/U") {
    r.mode = StartMode::kWindow;
  }
  return r;
}

std::string ArgumentText(const std::vector<std::string>& arguments,
                         const std::function<std::string(const std::string&)>& to_machine) {
  std::string text;
  for (const std::string& a : arguments) text += (text.empty() ? "" : " ") + a;
  // Only /S with at least one character after the separator is mapped; all other text is returned
  // as joined.
  if (AsciiUpper(text.substr(0, 2)) != "/S" || text.size() < 4) return text;
  std::string mapped = text.substr(0, 3);
  const std::vector<std::string> pieces = SplitPieces(text.substr(3), '|');
  for (size_t i = 0; i < pieces.size(); ++i) {
    std::string piece = pieces[i];
    // Only pieces starting with '/' are taken as host paths; machine paths such as C:\x pass
    // through unchanged.
    if (!piece.empty() && piece[0] == '/' && to_machine) {
      const std::string m = to_machine(piece);
      if (!m.empty()) piece = m;
    }
    mapped += piece;
    if (i + 1 < pieces.size()) mapped += '|';
  }
  return mapped;
}

}  // namespace zefo
