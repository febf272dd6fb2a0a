// JSON string literal of an 8-bit text: quotes, backslashes and control characters escaped.
#pragma once

#include <cstdio>
#include <string>

namespace zefo {

inline std::string JsonString(const std::string& s) {
  std::string r = "\"";
  for (unsigned char c : s) {
    if (c == '"' || c == '\\') {
      r += '\\';
      r += static_cast<char>(c);
    } else if (c < 0x20) {
      char buf[8];
      std::snprintf(buf, sizeof(buf), "\\u%04x", c);
      r += buf;
    } else {
      r += static_cast<char>(c);
    }
  }
  return r + "\"";
}

// A decimal text ("1265664" or, as the lists show sizes, "1,265,664") as a JSON number; null
// when it is no whole number (an unknown size).
inline std::string JsonNumber(const std::string& decimal) {
  std::string digits;
  for (char c : decimal) {
    if (c == ',') continue;
    if (c < '0' || c > '9') return "null";
    digits += c;
  }
  if (digits.empty() || digits.size() > 18) return "null";
  const size_t first = digits.find_first_not_of('0');
  return first == std::string::npos ? "0" : digits.substr(first);
}

}  // namespace zefo
