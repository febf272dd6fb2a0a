/*
 * Exclusions keeps two lists: normalized absolute paths and upper-cased extensions. Excludes
 * normalizes the queried path the same way, tests the paths at component boundaries and then tests
 * the extensions. Because both sides pass through NormalizeAbsolutePath, "//x//dev" and "/x/dev"
 * compare equal.
 */
#include "core/exclusions.h"

#include <cctype>

namespace zefo {
namespace {

std::string Upper(std::string_view s) {
  std::string u(s);
  for (char& c : u) c = static_cast<char>(std::toupper(static_cast<unsigned char>(c)));
  return u;
}

// The extension of a path's last component (after its last dot), or empty.
std::string_view ExtensionOf(std::string_view path) {
  const size_t slash = path.rfind('/');
  const std::string_view name = slash == std::string_view::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  // A leading dot (dot == 0) gives no extension, so "/m/.iso" does not match *.iso, and
  // "a.iso.part" gives "part".
  return dot == std::string_view::npos || dot == 0 ? std::string_view() : name.substr(dot + 1);
}

}  // namespace

std::string NormalizeAbsolutePath(std::string_view path) {
  if (path.empty() || path[0] != '/') return std::string();
  std::string out;
  size_t i = 0;
  while (i < path.size()) {
    while (i < path.size() && path[i] == '/') ++i;
    const size_t s = i;
    while (i < path.size() && path[i] != '/') ++i;
    const std::string_view part = path.substr(s, i - s);
    // Empty parts from doubled slashes, and "." parts, are skipped.
    if (part.empty() || part == ".") continue;
    if (part == "..") {
      const size_t up = out.rfind('/');
      // ".." removes the last component; at the root out is already empty, so "/.." gives "/".
      out.erase(up == std::string::npos ? 0 : up);
      continue;
    }
    out += '/';
    out.append(part);
  }
  // For example, "/srv//a/./b" becomes "/srv/a/b", and a path whose components all cancel out
  // becomes "/".
  return out.empty() ? "/" : out;
}

bool Exclusions::Add(std::string_view item) {
  // An item with a '/' after "*." falls through to the path test, and fails there because it is
  // not absolute.
  if (item.size() > 2 && item.substr(0, 2) == "*." && item.find('/') == std::string_view::npos) {
    extensions_.push_back(Upper(item.substr(2)));
    return true;
  }
  std::string p = NormalizeAbsolutePath(item);
  if (p.empty()) return false;
  paths_.push_back(std::move(p));
  return true;
}

bool Exclusions::Excludes(std::string_view host_path) const {
  if (empty()) return false;
  const std::string p = NormalizeAbsolutePath(host_path);
  for (const std::string& e : paths_) {
    // "/" needs its own case because the boundary test would fail: for "/a/b", p[1] is 'a', not
    // '/'.
    if (e == "/") return true;
    // The prefix must end at a component boundary, so "/x/dev" matches "/x/dev/sub" but not
    // "/x/development".
    if (p.size() >= e.size() && p.compare(0, e.size(), e) == 0 && (p.size() == e.size() || p[e.size()] == '/')) {
      return true;
    }
  }
  if (!extensions_.empty()) {
    const std::string ext = Upper(ExtensionOf(p));
    if (!ext.empty()) {
      for (const std::string& e : extensions_) {
        if (e == ext) return true;
      }
    }
  }
  return false;
}

}  // namespace zefo
