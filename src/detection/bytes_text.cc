#include "detection/bytes_text.h"

#include <functional>

namespace zefo {

std::string UpperText(std::string_view text) {
  std::string r(text);
  for (char& c : r) if (c >= 'a' && c <= 'z') c = static_cast<char>(c - 32);
  return r;
}

std::string LowerText(std::string_view text) {
  std::string r(text);
  for (char& c : r) if (c >= 'A' && c <= 'Z') c = static_cast<char>(c + 32);
  return r;
}

std::string UpperWithoutZeros(std::string_view text) {
  std::string r(text.size(), '\0');
  size_t n = 0;
  for (char c : text) {
    r[n] = (c >= 'a' && c <= 'z') ? static_cast<char>(c - 32) : c;
    n += c != 0;
  }
  r.resize(n);
  return r;
}

std::string Hex(uint32_t v) {
  static const char kDigits[] = "0123456789ABCDEF";
  char buf[8];
  int n = 0;
  do {
    buf[n++] = kDigits[v & 15];
    v >>= 4;
  } while (v);
  std::string r;
  while (n) r.push_back(buf[--n]);
  return r;
}

Bytes ReadHeadAndTail(FileAccess& fa, int32_t handle, int32_t size) {
  Bytes content;
  if (size < 9001) {
    fa.VbReadFileB(handle, 1, size, &content);
    return content;
  }
  Bytes tail;
  fa.VbReadFileB(handle, 1, 4500, &content);
  fa.VbReadFileB(handle, size - 4500, 4500, &tail);
  content.insert(content.end(), tail.begin(), tail.end());
  return content;
}

bool MostlyPunctuationAndDigits(std::string_view text, const std::function<void()>& yield) {
  size_t in = 0, out = 0, since_yield = 0;
  for (unsigned char c : text) {
    if (c >= 32 && c <= 57) ++in;
    else ++out;
    if (++since_yield == 4096) {
      since_yield = 0;
      if (yield) yield();
    }
  }
  if (yield) yield();
  return in > out;
}

}  // namespace zefo
