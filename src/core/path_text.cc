/*
 * Cuts machine paths with plain character tests on "\", "." and ":". Classify sorts a path into
 * one kind by its last backslash and last dot, and PathPart takes its text from that kind. The
 * extension tests look for a path's tail in a list as a substring, with ASCII letters folded to
 * upper case.
 */
#include "core/path_text.h"

#include "platform/machine_path.h"

namespace zefo {
namespace {

char Up(char c) { return c >= 'a' && c <= 'z' ? static_cast<char>(c - 32) : c; }

// Whether the last n characters of the path occur in the list, ASCII letters compared
// without regard to case (the same answer as a find in both upper-cased, with no copy).
bool TailInList(std::string_view path, std::string_view list, size_t n) {
  const std::string_view tail = path.size() < n ? path : path.substr(path.size() - n);
  // An empty path has an empty tail, which counts as found even in an empty list.
  if (tail.empty()) return true;
  // A tail longer than the list never enters the loop, so the result is false.
  for (size_t at = 0; at + tail.size() <= list.size(); ++at) {
    size_t k = 0;
    while (k < tail.size() && Up(list[at + k]) == Up(tail[k])) ++k;
    if (k == tail.size()) return true;
  }
  return false;
}

enum class Kind { kNone, kName, kFolder, kFolderSlash, kDrive, kFullPath };

Kind Classify(std::string_view p) {
  const size_t slash = p.rfind('\\');
  const size_t dot = p.rfind('.');
  const bool has_slash = slash != std::string_view::npos;
  const bool has_dot = dot != std::string_view::npos;
  // The order of these checks decides the kind. "C:\" (3 characters) skips the slash-at-end rule
  // and lands in kDrive. "C:\a.b\readme" has its last slash after its last dot and counts as a
  // folder. "readme", with neither slash nor dot, is kNone.
  if (!has_slash && has_dot && p.find(':') == std::string_view::npos) return Kind::kName;
  if (has_slash && slash == p.size() - 1 && p.size() > 3) return Kind::kFolderSlash;
  if ((p.size() == 3 && p.substr(1, 2) == ":\\") || (p.size() == 2 && p[1] == ':')) return Kind::kDrive;
  if (has_slash && (!has_dot || slash > dot)) return Kind::kFolder;
  if (has_slash && has_dot) return Kind::kFullPath;
  return Kind::kNone;
}

}  // namespace

std::string NamePart(std::string_view path) {
  size_t slash = path.rfind('\\');
  return std::string(slash == std::string_view::npos ? path : path.substr(slash + 1));
}

bool ExtensionInList(std::string_view path, std::string_view list) { return TailInList(path, list, 3); }

bool Extension4InList(std::string_view path, std::string_view list) { return TailInList(path, list, 4); }

std::string PathPart(std::string_view path, int part) {
  const Kind kind = Classify(path);
  if (kind == Kind::kNone) return std::string();
  const size_t slash = path.rfind('\\');
  const size_t dot = path.rfind('.');
  switch (part) {
    case 1:
      if (kind == Kind::kName) return std::string(path);
      if (kind == Kind::kFullPath || kind == Kind::kFolder) return std::string(path.substr(slash + 1));
      return std::string();
    case 2:
      // The base name lies between the last slash and the last dot, so "a.b.exe" gives "a.b".
      if (kind == Kind::kFullPath) return std::string(path.substr(slash + 1, dot - slash - 1));
      if (kind == Kind::kName) return std::string(path.substr(0, dot));
      if (kind == Kind::kFolder) return std::string(path.substr(slash + 1));
      return std::string();
    case 7: {
      if (kind == Kind::kName || kind == Kind::kDrive) return std::string();
      std::string p(path);
      // A path without a drive or a leading "\" gets one, so "dir\sub\x.txt" yields "dir". A path
      // with a single backslash, as in "C:\a.exe", has no folder and gives empty text.
      if (!(p.size() >= 2 && p[1] == ':') && !(!p.empty() && p[0] == '\\')) p = "\\" + p;
      size_t first = p.find('\\');
      std::string rest = p.substr(first + 1);
      size_t next = rest.find('\\');
      return next == std::string::npos ? std::string() : rest.substr(0, next);
    }
    default:
      return std::string();
  }
}

std::string TrimLeadingBlank(std::string_view text) {
  // Only one blank is dropped.
  return std::string(!text.empty() && text[0] == ' ' ? text.substr(1) : text);
}

}  // namespace zefo
