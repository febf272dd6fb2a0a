#include "protect/validate_path.h"

namespace zefo {
namespace {

int HexValue(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// Every "%XX" whose value is code becomes that byte, left to right; what a replacement
// makes is not looked at again in the same pass.
void DecodeCode(std::string& s, int code) {
  std::string out;
  size_t from = 0;
  for (size_t i = s.find('%'); i != std::string::npos && i + 2 < s.size();) {
    const int hi = HexValue(s[i + 1]), lo = HexValue(s[i + 2]);
    if (hi >= 0 && lo >= 0 && hi * 16 + lo == code) {
      out.append(s, from, i - from);
      out += static_cast<char>(code);
      from = i + 3;
      i = s.find('%', from);
    } else {
      i = s.find('%', i + 1);
    }
  }
  if (from == 0) return;  // nothing replaced
  out.append(s, from, std::string::npos);
  s = std::move(out);
}

}  // namespace

std::string ValidatePath(const std::string& text) {
  std::string s;
  s.reserve(text.size());
  for (size_t i = 0; i < text.size();) {
    if (text.compare(i, 8, "file:///") == 0) {
      i += 8;
    } else {
      s += text[i] == '/' ? '\\' : text[i];
      ++i;
    }
  }
  if (s.find('%') == std::string::npos) return s;
  for (int code = 32; code <= 255; ++code) DecodeCode(s, code);
  return s;
}

}  // namespace zefo
