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

// A decimal text as a JSON number; null when it is no whole number (an unknown size).
inline std::string JsonNumber(const std::string& decimal) {
  if (decimal.empty() || decimal.size() > 19) return "null";
  for (char c : decimal) {
    if (c < '0' || c > '9') return "null";
  }
  return decimal;
}

}  // namespace zefo
