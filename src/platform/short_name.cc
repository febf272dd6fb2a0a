/*
 * Gives every entry of a folder an 8.3 short name. Names already in 8.3 form keep themselves; each
 * other name is reduced to a basis of at most 8 plus 3 upper-case characters and given the lowest
 * free ~N tail. AssignShortNames reserves the valid names first, then synthesizes the rest in
 * sorted order through MakeBasis and WithTail.
 */
#include "platform/short_name.h"

#include <algorithm>
#include <map>
#include <set>

#include "platform/machine_path.h"

namespace zefo {
namespace {

bool IsShortChar(unsigned char c) {
  if (c < 0x21 || c >= 0x7F) return false;
  static constexpr std::string_view kBad = "\"*+,./:;<=>?[\\]|";
  return kBad.find(static_cast<char>(c)) == std::string_view::npos;
}

// Character of a basis name: upper case, forbidden ones as '_', blanks and dots dropped.
void AppendBasisChars(std::string_view from, size_t limit, std::string* to) {
  for (unsigned char c : from) {
    if (to->size() >= limit) return;
    if (c == ' ' || c == '.') continue;
    to->push_back(IsShortChar(c) ? AsciiUpper(static_cast<char>(c)) : '_');
  }
}

struct Basis {
  std::string base;  // up to 8 characters
  std::string ext;   // up to 3 characters
};

Basis MakeBasis(std::string_view name) {
  // rfind takes the last dot, so "many.dots.tar.gz" gets extension GZ and stem MANYDOTS, with its
  // inner dots dropped.
  size_t dot = name.rfind('.');
  std::string_view stem = name, ext;
  // A dot at the start only (".profile") does not begin an extension.
  if (dot != std::string_view::npos && name.find_first_not_of('.') < dot) {
    stem = name.substr(0, dot);
    ext = name.substr(dot + 1);
  }
  Basis b;
  AppendBasisChars(stem, 8, &b.base);
  AppendBasisChars(ext, 3, &b.ext);
  // A stem made only of blanks and dots would leave no basis, so "_" fills it.
  if (b.base.empty()) b.base = "_";
  return b;
}

std::string WithTail(const Basis& b, int n) {
  std::string tail = "~" + std::to_string(n);
  // For n 1, "~1" keeps 6 basis characters (AUTORU~1); for n 10, "~10" keeps 5; the min always
  // leaves at least one.
  std::string r = b.base.substr(0, 8 - std::min<size_t>(tail.size(), 7)) + tail;
  if (!b.ext.empty()) r += "." + b.ext;
  return r;
}

}  // namespace

bool IsShortName(std::string_view name) {
  if (name.empty() || name.size() > 12) return false;
  size_t dot = name.find('.');
  std::string_view base = name.substr(0, dot);
  std::string_view ext = dot == std::string_view::npos ? std::string_view() : name.substr(dot + 1);
  if (base.empty() || base.size() > 8) return false;
  if (dot != std::string_view::npos && (ext.empty() || ext.size() > 3)) return false;
  for (unsigned char c : base) if (!IsShortChar(c)) return false;
  for (unsigned char c : ext) if (!IsShortChar(c)) return false;
  return true;
}

std::vector<std::string> AssignShortNames(const std::vector<std::string>& names) {
  std::vector<std::string> result(names.size());
  std::set<std::string> taken;  // upper-cased short names in use
  std::vector<size_t> need;
  for (size_t i = 0; i < names.size(); ++i) {
    if (IsShortName(names[i])) {
      result[i] = names[i];
      // Kept upper-cased to match the candidates, so a valid "page~1.htm" blocks PAGE~1.HTM.
      taken.insert(AsciiUpper(names[i]));
    } else {
      need.push_back(i);
    }
  }
  // Tails follow byte-wise name order, not input order: autorun-long.inf gets ~1 and
  // autorun-other.inf gets ~2.
  std::sort(need.begin(), need.end(), [&](size_t a, size_t b) { return names[a] < names[b]; });
  std::map<std::string, int> next_tail;  // per basis
  for (size_t i : need) {
    Basis b = MakeBasis(names[i]);
    std::string key = b.base + "." + b.ext;
    // The counter persists per basis, so the next name with the same basis starts at the following
    // tail.
    int& n = next_tail[key];
    std::string candidate;
    do {
      candidate = WithTail(b, ++n);
    } while (taken.count(candidate));
    taken.insert(candidate);
    result[i] = candidate;
  }
  return result;
}

}  // namespace zefo
