/*
 * Converts between UTF-8 and UTF-16 code units and between code units and little-endian bytes, and
 * folds case per code unit for CompareFolded. No function here reports an error: every input
 * yields some output.
 */
#include "platform/utf16.h"

namespace zefo {

std::u16string ToUtf16(const std::string& s) {
  std::u16string out;
  for (size_t i = 0; i < s.size();) {
    const unsigned char c = static_cast<unsigned char>(s[i]);
    uint32_t cp = c;
    size_t len = 1;
    // Each branch runs only when the whole sequence fits in the string; otherwise the byte is
    // tried as a shorter lead or copied as one unit.
    if (c >= 0xF0 && i + 3 < s.size()) { cp = (c & 7u) << 18 | (s[i + 1] & 63u) << 12 | (s[i + 2] & 63u) << 6 | (s[i + 3] & 63u); len = 4; }
    else if (c >= 0xE0 && i + 2 < s.size()) { cp = (c & 15u) << 12 | (s[i + 1] & 63u) << 6 | (s[i + 2] & 63u); len = 3; }
    else if (c >= 0xC0 && i + 1 < s.size()) { cp = (c & 31u) << 6 | (s[i + 1] & 63u); len = 2; }
    if (cp >= 0x10000) {
      // A code point above the BMP becomes a surrogate pair: U+1F600 minus 0x10000 is 0xF600,
      // giving 0xD83D and 0xDE00.
      cp -= 0x10000;
      out.push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
      out.push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
    } else {
      out.push_back(static_cast<char16_t>(cp));
    }
    i += len;
  }
  return out;
}

std::string FromUtf16(const std::u16string& u) {
  std::string out;
  for (size_t i = 0; i < u.size(); ++i) {
    uint32_t cp = u[i];
    // Only a high surrogate followed by a low one is joined; a lone surrogate is encoded below as
    // a three-byte sequence.
    if (cp >= 0xD800 && cp < 0xDC00 && i + 1 < u.size() && u[i + 1] >= 0xDC00 && u[i + 1] < 0xE000) {
      cp = 0x10000 + ((cp - 0xD800) << 10) + (u[++i] - 0xDC00);
    }
    if (cp < 0x80) {
      out.push_back(static_cast<char>(cp));
    } else if (cp < 0x800) {
      // U+00E9 gives 0xC3 (0xC0 | 3) and 0xA9 (0x80 | 0x29).
      out.push_back(static_cast<char>(0xC0 | cp >> 6));
      out.push_back(static_cast<char>(0x80 | (cp & 63)));
    } else if (cp < 0x10000) {
      out.push_back(static_cast<char>(0xE0 | cp >> 12));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 63)));
      out.push_back(static_cast<char>(0x80 | (cp & 63)));
    } else {
      out.push_back(static_cast<char>(0xF0 | cp >> 18));
      out.push_back(static_cast<char>(0x80 | (cp >> 12 & 63)));
      out.push_back(static_cast<char>(0x80 | (cp >> 6 & 63)));
      out.push_back(static_cast<char>(0x80 | (cp & 63)));
    }
  }
  return out;
}

std::string Utf16LeBytes(const std::u16string& units) {
  std::string b;
  b.reserve(units.size() * 2);
  for (char16_t c : units) {
    // Low byte first, so U+00E9 becomes the bytes E9 00.
    b.push_back(static_cast<char>(c & 0xFF));
    b.push_back(static_cast<char>(c >> 8));
  }
  return b;
}

std::u16string Utf16LeUnits(const std::string& bytes) {
  std::u16string u;
  u.reserve(bytes.size() / 2);
  for (size_t i = 0; i + 1 < bytes.size(); i += 2) {
    u.push_back(static_cast<char16_t>(static_cast<unsigned char>(bytes[i]) |
                                      static_cast<unsigned char>(bytes[i + 1]) << 8));
  }
  return u;
}

char16_t FoldCase(char16_t c) {
  if (c < 0x80) return (c >= 'a' && c <= 'z') ? static_cast<char16_t>(c - 32) : c;
  // Latin-1 lower-case letters sit 32 above their capitals; 0xF7 is the division sign, and 0xFF's
  // capital lies in Latin Extended-A.
  if (c >= 0xE0 && c <= 0xFE && c != 0xF7) return static_cast<char16_t>(c - 32);  // Latin-1
  if (c == 0xFF) return 0x178;
  if (c >= 0x100 && c <= 0x17F) {  // Latin Extended-A: upper and lower letters in pairs
    // In these two ranges the capital is the odd unit (0x139, 0x13A), elsewhere the even one
    // (0x100, 0x101); the four units listed next are returned unchanged.
    const bool odd_upper = (c >= 0x139 && c <= 0x148) || (c >= 0x179 && c <= 0x17E);
    if (c == 0x131 || c == 0x138 || c == 0x149 || c == 0x17F) return c;
    if (odd_upper) return (c & 1) == 0 ? static_cast<char16_t>(c - 1) : c;
    return (c & 1) == 1 ? static_cast<char16_t>(c - 1) : c;
  }
  if (c >= 0x3B1 && c <= 0x3C9 && c != 0x3C2) return static_cast<char16_t>(c - 32);  // Greek
  if (c >= 0x430 && c <= 0x44F) return static_cast<char16_t>(c - 32);                // Cyrillic
  // 0x450..0x45F fold to 0x400..0x40F; for example, 0x451 becomes 0x401.
  if (c >= 0x450 && c <= 0x45F) return static_cast<char16_t>(c - 80);
  return c;
}

int CompareFolded(const std::u16string& a, const std::u16string& b) {
  const size_t n = a.size() < b.size() ? a.size() : b.size();
  for (size_t i = 0; i < n; ++i) {
    const char16_t x = FoldCase(a[i]), y = FoldCase(b[i]);
    // Folded units compare by numeric value, so "ab" and "AB" are equal, while "a" sorts before
    // "ab" by length.
    if (x != y) return x < y ? -1 : 1;
  }
  return a.size() == b.size() ? 0 : (a.size() < b.size() ? -1 : 1);
}

}  // namespace zefo
