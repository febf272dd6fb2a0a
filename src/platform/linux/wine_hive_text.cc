/*
 * Converts single lines of Wine's registry text to and from key paths and typed values. Readers
 * decode quoted text with UnescapeHiveText, which turns escapes and UTF-8 (with Latin-1 fallback)
 * into UTF-16. ParseData then picks the data form from its prefix. Writers build the same forms
 * with EscapeHiveText, choosing padded escapes wherever the reader would otherwise swallow a
 * following digit. String values are held as UTF-16LE bytes ending in one NUL unit, DWORDs as four
 * little-endian bytes and all other types as raw bytes.
 */
#include "platform/linux/wine_hive_text.h"

#include <cstdio>

#include "platform/utf16.h"

namespace zefo {

namespace {

bool IsHexDigit(char c) { return (c >= '0' && c <= '9') || (c >= 'a' && c <= 'f') || (c >= 'A' && c <= 'F'); }
// Valid only after IsHexDigit has passed. OR-ing 0x20 lowers A-F, so both letter cases map to
// 10-15.
int HexValue(char c) { return c <= '9' ? c - '0' : (c | 0x20) - 'a' + 10; }

// One code point from UTF-8 at s[*i] (a byte that starts no valid sequence is taken as
// Latin-1), advancing *i.
uint32_t NextCodePoint(std::string_view s, size_t* i) {
  const unsigned char c = static_cast<unsigned char>(s[*i]);
  // The lead byte gives the sequence length; lead bytes 0x80-0xBF count as length 1.
  size_t len = c >= 0xF0 ? 4 : c >= 0xE0 ? 3 : c >= 0xC0 ? 2 : 1;
  if (len > 1 && *i + len <= s.size()) {
    // Keeps the lead byte's payload bits: 0xC3 with len 2 keeps 0x03, and a continuation byte 0xA9
    // then gives 0x03<<6|0x29 = 0xE9.
    uint32_t cp = c & (0x7F >> len);
    bool ok = true;
    for (size_t k = 1; k < len; ++k) {
      const unsigned char t = static_cast<unsigned char>(s[*i + k]);
      ok = ok && (t & 0xC0) == 0x80;
      cp = cp << 6 | (t & 0x3F);
    }
    // A truncated sequence or a bad continuation byte falls through, and the lead byte alone is
    // taken as Latin-1.
    if (ok) {
      *i += len;
      return cp;
    }
  }
  *i += 1;
  return c;
}

void AppendCodePoint(uint32_t cp, std::u16string* out) {
  // Code points above the BMP become a surrogate pair: 0x1F600 minus 0x10000 is 0xF600, which
  // gives 0xD83D and then 0xDE00.
  if (cp >= 0x10000 && cp < 0x110000) {
    cp -= 0x10000;
    out->push_back(static_cast<char16_t>(0xD800 + (cp >> 10)));
    out->push_back(static_cast<char16_t>(0xDC00 + (cp & 0x3FF)));
  } else {
    out->push_back(static_cast<char16_t>(cp));
  }
}

// "str(2):" style type prefixes; at s[*pos] a hex number closed by "):".
bool ParseTypeNumber(std::string_view s, size_t* pos, uint32_t* type) {
  uint32_t t = 0;
  size_t digits = 0;
  // Reads at most eight digits, so the number fits in 32 bits, and "):" must follow. For example
  // "7):" gives 7 and leaves *pos just past the colon.
  while (*pos < s.size() && IsHexDigit(s[*pos]) && digits < 8) {
    t = t << 4 | static_cast<uint32_t>(HexValue(s[(*pos)++]));
    ++digits;
  }
  if (digits == 0 || s.substr(*pos, 2) != "):") return false;
  *pos += 2;
  *type = t;
  return true;
}

bool ParseData(std::string_view d, RegistryValue* v) {
  size_t pos = 0;
  // Quoted data without a prefix is a plain string.
  uint32_t type = kRegSz;
  auto starts = [&](std::string_view p) { return d.substr(pos, p.size()) == p; };
  if (starts("str(")) {
    pos += 4;
    if (!ParseTypeNumber(d, &pos, &type)) return false;
  }
  if (pos < d.size() && d[pos] == '"') {
    std::u16string text;
    size_t used = 0;
    if (!UnescapeHiveText(d.substr(pos + 1), '"', &text, &used)) return false;
    // The stored string keeps the terminating NUL unit, which HiveValueLine expects and strips
    // when writing.
    text.push_back(0);
    v->type = type;
    v->data = Utf16LeBytes(text);
    return true;
  }
  // str(N): must be followed by quoted text, and the dword and hex forms are recognized only at
  // the very start.
  if (type != kRegSz || pos != 0) return false;
  if (starts("dword:")) {
    pos += 6;
    uint32_t n = 0;
    size_t digits = 0;
    // Reads up to eight hex digits and ignores anything after them, so "dword:1" gives the bytes
    // 01 00 00 00.
    while (pos < d.size() && IsHexDigit(d[pos]) && digits < 8) {
      n = n << 4 | static_cast<uint32_t>(HexValue(d[pos++]));
      ++digits;
    }
    if (digits == 0) return false;
    v->type = kRegDword;
    v->data = std::string{static_cast<char>(n & 0xFF), static_cast<char>(n >> 8 & 0xFF),
                          static_cast<char>(n >> 16 & 0xFF), static_cast<char>(n >> 24)};
    return true;
  }
  if (starts("hex:")) {
    pos += 4;
    type = kRegBinary;
  } else if (starts("hex(")) {
    pos += 4;
    if (!ParseTypeNumber(d, &pos, &type)) return false;
  } else {
    return false;
  }
  std::string bytes;
  while (pos < d.size()) {
    const char c = d[pos];
    // Commas, whitespace and the backslash of a folded line all count as separators, so
    // continuation lines joined with their line feeds parse as one list.
    if (c == ',' || c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\\') {
      ++pos;
      continue;
    }
    if (!IsHexDigit(c)) return false;
    int b = HexValue(c);
    ++pos;
    // A byte is one or two hex digits: "1,ff" gives 01 then FF, and a third digit in a row starts
    // the next byte.
    if (pos < d.size() && IsHexDigit(d[pos])) b = b << 4 | HexValue(d[pos++]);
    bytes.push_back(static_cast<char>(b));
  }
  v->type = type;
  v->data = std::move(bytes);
  return true;
}

}  // namespace

bool ParseHiveHeader(std::string_view line, HivePath* path) {
  if (line.empty() || line[0] != '[') return false;
  std::u16string text;
  size_t used = 0;
  // Reads up to the first unescaped ']'. Doubled backslashes become single separators and "\["
  // becomes a plain bracket; the seconds after ']' are not read here.
  if (!UnescapeHiveText(line.substr(1), ']', &text, &used)) return false;
  path->clear();
  std::u16string element;
  for (char16_t c : text) {
    // Empty elements are skipped, so "[]" yields the root path and a leading or doubled separator
    // adds nothing.
    if (c == u'\\') {
      if (!element.empty()) path->push_back(std::move(element));
      element.clear();
    } else {
      element.push_back(c);
    }
  }
  if (!element.empty()) path->push_back(std::move(element));
  return true;
}

bool ParseHiveValueLine(std::string_view line, std::u16string* name, RegistryValue* value) {
  size_t pos;
  name->clear();
  if (!line.empty() && line[0] == '@') {
    pos = 1;
  } else if (!line.empty() && line[0] == '"') {
    size_t used = 0;
    if (!UnescapeHiveText(line.substr(1), '"', name, &used)) return false;
    // Skips the opening quote, the name's used characters and the closing quote, which lands on
    // the '='.
    pos = 1 + used + 1;
  } else {
    return false;
  }
  if (pos >= line.size() || line[pos] != '=') return false;
  return ParseData(line.substr(pos + 1), value);
}


std::string HiveValueLine(const std::u16string& name, const RegistryValue& v) {
  std::string out;
  if (name.empty()) {
    out = "@=";
  } else {
    out = "\"" + EscapeHiveText(name, '"', '"') + "\"=";
  }
  // count tracks the output column used for folding, starting after the name part.
  size_t count = out.size();
  const std::u16string units = Utf16LeUnits(v.data);
  const bool string_type = v.type == kRegSz || v.type == kRegExpandSz || v.type == kRegMultiSz;
  // String types are written quoted only when their bytes form whole UTF-16 units ending in a NUL
  // unit; anything else falls through to the hex form with its type number.
  if (string_type && v.data.size() >= 2 && v.data.size() % 2 == 0 && units.back() == 0) {
    char prefix[16] = "";
    // kRegSz gets no prefix, while other string types get str(N) with N in hex, for example
    // str(2):.
    if (v.type != kRegSz) std::snprintf(prefix, sizeof(prefix), "str(%x):", v.type);
    out += prefix;
    out += "\"" + EscapeHiveText(units.substr(0, units.size() - 1), '"', '"') + "\"\n";
    return out;
  }
  char buffer[32];
  // Only a DWORD of exactly four bytes uses dword: with eight digits; other sizes fall through to
  // hex(N):.
  if (v.type == kRegDword && v.data.size() == 4) {
    const auto b = [&](int i) { return static_cast<uint32_t>(static_cast<unsigned char>(v.data[i])); };
    std::snprintf(buffer, sizeof(buffer), "dword:%08x\n", b(0) | b(1) << 8 | b(2) << 16 | b(3) << 24);
    return out + buffer;
  }
  if (v.type == kRegBinary) {
    std::snprintf(buffer, sizeof(buffer), "hex:");
  } else {
    std::snprintf(buffer, sizeof(buffer), "hex(%x):", v.type);
  }
  out += buffer;
  count += std::char_traits<char>::length(buffer);
  for (size_t i = 0; i < v.data.size(); ++i) {
    std::snprintf(buffer, sizeof(buffer), "%02x", static_cast<unsigned char>(v.data[i]));
    out += buffer;
    count += 2;
    if (i + 1 < v.data.size()) {
      out.push_back(',');
      // Each byte adds 2 columns and its comma 1. Once the column passes 76, the line folds with a
      // backslash and continues after two spaces, whose width resets count to 2. The last byte
      // gets neither a comma nor a fold.
      if (++count > 76) {
        out += "\\\n  ";
        count = 2;
      }
    }
  }
  out.push_back('\n');
  return out;
}

std::string HiveHeaderLines(const HivePath& path, uint64_t ticks) {
  std::string out = "[";
  for (size_t i = 0; i < path.size(); ++i) {
    if (i) out += "\\\\";
    out += EscapeHiveText(path[i], '[', ']');
  }
  char buffer[64];
  // The header's seconds are the ticks since 1970 divided by ten million, cut to unsigned. #time
  // prints the high 32 bits unpadded and the low 32 bits as eight digits, so 0x1dd8cf1534c6f2a
  // prints as 1dd8cf1534c6f2a.
  std::snprintf(buffer, sizeof(buffer), "] %u\n#time=%x%08x\n",
                static_cast<unsigned>((ticks - kHiveTicks1601To1970) / kHiveTicksPerSecond),
                static_cast<unsigned>(ticks >> 32), static_cast<unsigned>(ticks & 0xFFFFFFFFu));
  return out + buffer;
}

std::string EscapeHiveText(const std::u16string& text, char quote_a, char quote_b) {
  static const char kEscapes[33] = ".......abtnvfr.............e....";
  std::string out;
  out.reserve(text.size());
  char buffer[16];
  for (size_t i = 0; i < text.size(); ++i) {
    const char16_t c = text[i];
    const bool has_next = i + 1 < text.size();
    if (c > 127) {
      // The reader takes up to four hex digits after \x, so a following hex digit forces the
      // padded form: U+00E9 before 'a' becomes \x00e9, but before 'z' it becomes \xe9.
      const bool hex_follows = has_next && text[i + 1] < 128 && IsHexDigit(static_cast<char>(text[i + 1]));
      std::snprintf(buffer, sizeof(buffer), hex_follows ? "\\x%04x" : "\\x%x", static_cast<unsigned>(c));
      out += buffer;
    } else if (c < 32) {
      // A control unit with a letter in kEscapes gets that letter; the others are written in
      // octal.
      if (kEscapes[c] != '.') {
        out.push_back('\\');
        out.push_back(kEscapes[c]);
      } else {
        // The reader takes up to three octal digits, so a following 0-7 forces three digits: unit
        // 1 before '7' becomes \0017.
        const bool octal_follows = has_next && text[i + 1] >= '0' && text[i + 1] <= '7';
        std::snprintf(buffer, sizeof(buffer), octal_follows ? "\\%03o" : "\\%o", static_cast<unsigned>(c));
        out += buffer;
      }
    } else {
      // The backslash and the two chosen delimiters are escaped. Callers pass '"' twice for names
      // and data, and '[' and ']' for headers.
      if (c == '\\' || c == quote_a || c == quote_b) out.push_back('\\');
      out.push_back(static_cast<char>(c));
    }
  }
  return out;
}

bool UnescapeHiveText(std::string_view s, char end, std::u16string* out, size_t* used) {
  out->clear();
  size_t i = 0;
  while (i < s.size()) {
    const char c = s[i];
    // An unescaped end character stops reading, and *used is the number of bytes read before it.
    if (c == end) {
      *used = i;
      return true;
    }
    if (c != '\\') {
      AppendCodePoint(NextCodePoint(s, &i), out);
      continue;
    }
    // A backslash as the last byte means the end character never came.
    if (++i >= s.size()) return false;
    const char e = s[i];
    switch (e) {
      case 'a': out->push_back(7); ++i; break;
      case 'b': out->push_back(8); ++i; break;
      case 'e': out->push_back(27); ++i; break;
      case 'f': out->push_back(12); ++i; break;
      case 'n': out->push_back(10); ++i; break;
      case 'r': out->push_back(13); ++i; break;
      case 't': out->push_back(9); ++i; break;
      case 'v': out->push_back(11); ++i; break;
      case 'x': {
        ++i;
        uint32_t v = 0;
        size_t digits = 0;
        while (i < s.size() && digits < 4 && IsHexDigit(s[i])) {
          v = v << 4 | static_cast<uint32_t>(HexValue(s[i++]));
          ++digits;
        }
        // A \x without any hex digits yields a literal x.
        out->push_back(digits ? static_cast<char16_t>(v) : u'x');
        break;
      }
      default:
        // Reads up to three octal digits, so \0017 gives unit 1 followed by '7'.
        if (e >= '0' && e <= '7') {
          uint32_t v = 0;
          for (size_t digits = 0; digits < 3 && i < s.size() && s[i] >= '0' && s[i] <= '7'; ++digits) {
            v = v * 8 + static_cast<uint32_t>(s[i++] - '0');
          }
          out->push_back(static_cast<char16_t>(v));
        } else {
          // Any other escaped character stands for itself, so \[ gives '['.
          AppendCodePoint(NextCodePoint(s, &i), out);
        }
    }
  }
  // The input ran out before the end character.
  return false;
}

}  // namespace zefo
