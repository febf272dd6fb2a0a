/*
 * Flags autorun files: the name must contain autorun, then an attribute value equal to kSystem
 * settles it, else the flattened, lower-cased text of a small non-executable file is searched for
 * launch keys.
 */
#include "detection/autorun_check.h"

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "detection/bytes_text.h"

namespace zefo {

std::string DelimitedText(std::string_view b) {
  std::string out;
  size_t i = 0;
  while (i < b.size()) {
    while (i < b.size() && b[i] == ' ') ++i;
    if (i < b.size() && b[i] == '"') {
      size_t close = b.find('"', i + 1);
      if (close == std::string_view::npos) close = b.size();
      out.append(b.substr(i + 1, close - i - 1));
      // Text after the closing quote up to the next delimiter is dropped, so "d,e" x gives d,e.
      i = close + 1;
      while (i < b.size() && b[i] != ',' && b[i] != '\r' && b[i] != '\n') ++i;  // the rest of the item
    } else {
      const size_t from = i;
      while (i < b.size() && b[i] != ',' && b[i] != '\r' && b[i] != '\n') ++i;
      out.append(b.substr(from, i - from));
    }
    // CR LF is stepped over as one delimiter.
    if (i < b.size() && b[i] == '\r' && i + 1 < b.size() && b[i + 1] == '\n') ++i;
    ++i;  // the delimiter
  }
  return out;
}

bool CheckAutorun(FileAccess& fa, const std::string& short_path, int32_t handle, int32_t size,
                  bool is_executable_image) {
  if (!Contains(LowerText(PathPart(short_path, 1)), "autorun")) return false;
  if (fa.fs()->GetAttributes(short_path) == attr::kSystem) return true;
  if (size > 61440 || size < 10 || is_executable_image) return false;
  std::string t = DelimitedText(ReadHandleText(fa, handle));
  // The first two characters are dropped and the rest lower-cased: "; [autorun]" and "open=x.bat"
  // join and become "[autorun]open=x.bat", which holds .bat.
  t = LowerText(t.size() > 2 ? t.substr(2) : std::string());
  if (Contains(t, "[autorun]")) {
    for (const char* key : {"shell", ".pif", ".bat", ".cmd", "open\\command", "explore\\command"}) {
      if (Contains(t, key)) return true;
    }
  }
  // wscript.exe counts anywhere, with or without an [autorun] section.
  return Contains(t, "wscript.exe");
}

}  // namespace zefo
