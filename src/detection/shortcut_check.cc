/*
 * Reads a whole shortcut and parses it. It is named when its target is empty but the bytes hold a
 * fixed three-byte sequence, or its .SCR, .VBS or .DB target does not exist, or its arguments
 * begin with //E:VBSCRIPT.
 */
#include "detection/shortcut_check.h"

#include "core/file_helpers.h"
#include "detection/bytes_text.h"
#include "detection/shell_link.h"

namespace zefo {

bool CheckShortcut(FileAccess& fa, int32_t handle) {
  const std::string bytes = ReadHandleText(fa, handle);
  const ShellLink link = ParseShellLink(bytes);
  const std::string target = UpperText(link.target_path);
  if (target.empty() && Contains(bytes, "\xEA\x3A\x69")) return true;
  if (!target.empty() && !PathExists(*fa.fs(), target) &&
      (EndsWith(target, ".SCR") || EndsWith(target, ".VBS") || EndsWith(target, ".DB"))) {
    return true;
  }
  return StartsWith(UpperText(link.arguments), "//E:VBSCRIPT");
}

}  // namespace zefo
