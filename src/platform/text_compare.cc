#include "platform/text_compare.h"

#include <algorithm>
#include <cstdint>
#include <vector>

namespace zefo {
namespace {

// Sort weights of one character, most significant first.
struct Weights {
  uint32_t primary = 0;    // 0: ignored until the last level (hyphen, apostrophe)
  uint8_t accent = 0;
  uint8_t upper = 0;
  uint32_t code = 0;
};

// Base letter and accent rank of the Latin-1 letters U+00C0..U+00FF; 0 where none.
constexpr char kLatin1Base[] =
    "aaaaaaaceeeeiiii"   // C0-CF
    "dnooooo\0ouuuuyts"  // D0-DF (D7 multiplication sign, DE thorn, DF sharp s)
    "aaaaaaaceeeeiiii"   // E0-EF
    "dnooooo\0ouuuuyty";  // F0-FF (F7 division sign)

uint32_t NextCodePoint(std::string_view s, size_t* i) {
  const uint8_t c = static_cast<uint8_t>(s[(*i)++]);
  int extra = c >= 0xF0 ? 3 : c >= 0xE0 ? 2 : c >= 0xC0 ? 1 : 0;
  uint32_t cp = extra == 3 ? c & 7 : extra == 2 ? c & 15 : extra == 1 ? c & 31 : c;
  for (; extra > 0 && *i < s.size() && (static_cast<uint8_t>(s[*i]) & 0xC0) == 0x80; --extra) {
    cp = cp << 6 | (static_cast<uint8_t>(s[(*i)++]) & 63);
  }
  return cp;
}

Weights WeightsOf(uint32_t cp) {
  Weights w;
  w.code = cp;
  if (cp == '-' || cp == '\'') return w;
  if (cp >= '0' && cp <= '9') {
    w.primary = 0x2000 + cp;
  } else if ((cp >= 'a' && cp <= 'z') || (cp >= 'A' && cp <= 'Z')) {
    w.primary = 0x3000 + (cp | 0x20);
    w.upper = cp <= 'Z';
  } else if (cp >= 0xC0 && cp <= 0xFF && kLatin1Base[cp - 0xC0] != '\0') {
    w.primary = 0x3000 + static_cast<uint8_t>(kLatin1Base[cp - 0xC0]);
    w.accent = static_cast<uint8_t>(1 + (cp & 0x1F));
    w.upper = cp < 0xE0 && cp != 0xDF;
  } else if (cp < 0x80 || (cp >= 0xA0 && cp < 0xC0) || cp == 0xD7 || cp == 0xF7) {
    w.primary = 0x1000 + cp;  // blanks, punctuation and symbols
  } else {
    w.primary = 0x10000 + cp;  // other scripts after the Latin letters
  }
  return w;
}

std::vector<Weights> WeightsOf(std::string_view s) {
  std::vector<Weights> out;
  out.reserve(s.size());
  for (size_t i = 0; i < s.size();) out.push_back(WeightsOf(NextCodePoint(s, &i)));
  return out;
}

// Compares one level over the characters that count at that level.
template <typename Key>
int CompareLevel(const std::vector<Weights>& a, const std::vector<Weights>& b, Key key, bool skip_ignored) {
  size_t i = 0, j = 0;
  for (;;) {
    while (skip_ignored && i < a.size() && a[i].primary == 0) ++i;
    while (skip_ignored && j < b.size() && b[j].primary == 0) ++j;
    if (i == a.size() || j == b.size()) return (i < a.size()) - (j < b.size());
    const uint32_t x = key(a[i]), y = key(b[j]);
    if (x != y) return x < y ? -1 : 1;
    ++i, ++j;
  }
}

}  // namespace

int CompareTextAsPlatform(std::string_view a, std::string_view b) {
  const std::vector<Weights> x = WeightsOf(a), y = WeightsOf(b);
  if (int c = CompareLevel(x, y, [](const Weights& w) { return w.primary; }, true)) return c;
  if (int c = CompareLevel(x, y, [](const Weights& w) { return uint32_t{w.accent}; }, true)) return c;
  if (int c = CompareLevel(x, y, [](const Weights& w) { return uint32_t{w.upper}; }, true)) return c;
  // Equal but for hyphens and apostrophes: the text with fewer of them first.
  auto ignored = [](const std::vector<Weights>& v) {
    return std::count_if(v.begin(), v.end(), [](const Weights& w) { return w.primary == 0; });
  };
  if (ignored(x) != ignored(y)) return ignored(x) < ignored(y) ? -1 : 1;
  return CompareLevel(x, y, [](const Weights& w) { return w.code; }, false);
}

}  // namespace zefo
