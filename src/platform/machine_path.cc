/*
 * Pure string rules for machine paths: ASCII-only case folding, parsing a drive-letter path into
 * an upper-case drive and normalized components, formatting it back with backslashes, joining, and
 * building shell location URLs.
 */
#include "platform/machine_path.h"

namespace zefo {

// Only 'a'..'z' fold, by subtracting 32 ('a', 97, becomes 'A', 65); bytes of UTF-8 sequences pass
// unchanged.
char AsciiUpper(char c) { return (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c; }

std::string AsciiUpper(std::string_view s) {
  std::string r(s);
  for (char& c : r) c = AsciiUpper(c);
  return r;
}

bool EqualsIgnoreCase(std::string_view a, std::string_view b) {
  if (a.size() != b.size()) return false;
  for (size_t i = 0; i < a.size(); ++i) {
    if (AsciiUpper(a[i]) != AsciiUpper(b[i])) return false;
  }
  return true;
}

bool ParseMachinePath(std::string_view path, ParsedMachinePath* out) {
  // Strips a four-character "\\?\" or "\\.\" prefix, taking either slash at each separator
  // position.
  if (path.size() >= 4 && (path[0] == '\\' || path[0] == '/') && (path[1] == '\\' || path[1] == '/') &&
      (path[2] == '?' || path[2] == '.') && (path[3] == '\\' || path[3] == '/')) {
    path.remove_prefix(4);
  }
  if (path.size() < 2 || path[1] != ':') return false;
  char letter = AsciiUpper(path[0]);
  if (letter < 'A' || letter > 'Z') return false;
  path.remove_prefix(2);
  if (!path.empty() && path[0] != '\\' && path[0] != '/') return false;  // "C:rel" is relative
  ParsedMachinePath parsed;
  parsed.drive = letter;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && (path[i] == '\\' || path[i] == '/')) ++i;
    size_t start = i;
    while (i < path.size() && path[i] != '\\' && path[i] != '/') ++i;
    std::string_view piece = path.substr(start, i - start);
    // Runs of separators and a trailing one give empty pieces, which are skipped; "C:\a\..\..\b"
    // yields [b], since ".." at the root does nothing.
    if (piece.empty() || piece == ".") continue;
    if (piece == "..") {
      if (!parsed.components.empty()) parsed.components.pop_back();
      continue;
    }
    // A piece that holds a NUL fails the whole parse and leaves *out untouched.
    if (piece.find('\0') != std::string_view::npos) return false;
    parsed.components.emplace_back(piece);
  }
  *out = std::move(parsed);
  return true;
}

std::string FormatMachinePath(const ParsedMachinePath& path) {
  std::string r;
  r += path.drive;
  r += ":\\";
  for (size_t i = 0; i < path.components.size(); ++i) {
    if (i) r += '\\';
    r += path.components[i];
  }
  return r;
}

std::string JoinMachinePath(std::string_view folder, std::string_view name) {
  std::string r(folder);
  if (!r.empty() && r.back() != '\\') r += '\\';
  r += name;
  return r;
}

std::string ShellLocationUrl(std::string_view machine_path) {
  std::string url = "file:///";
  for (char c : machine_path) {
    if (c == '\\') url += '/';
    else if (c == '%') url += "%25";
    else if (c == ' ') url += "%20";
    else url += c;
  }
  return url;
}

}  // namespace zefo
