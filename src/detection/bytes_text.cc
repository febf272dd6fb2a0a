/*
 * ASCII case changes, zero stripping, hex text, the head-and-tail read and a character-class
 * count.
 */
#include "detection/bytes_text.h"

#include <algorithm>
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

std::string UpperWithoutZeros(std::string_view text, size_t limit) {
  std::string r(std::min(text.size(), limit), '\0');
  size_t n = 0;
  // A zero is written but n does not advance, so the next byte overwrites it: a, zero, b gives AB;
  // r is never longer than the text, so r[n] stays in range.
  for (size_t i = 0; i < text.size() && n < r.size(); ++i) {
    const char c = text[i];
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
  // The do-while emits one digit for 0; 0x1A0 yields 0, A, 1, reversed into 1A0.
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
  // For 9,001 bytes the tail is read from 1-based position 4,501 and ends at 9,000.
  fa.VbReadFileB(handle, size - 4500, 4500, &tail);
  content.insert(content.end(), tail.begin(), tail.end());
  return content;
}

bool MostlyPunctuationAndDigits(std::string_view text, const std::function<void()>& yield, ZeroBytes zeros) {
  constexpr size_t kYieldEvery = 4096;  // bytes
  size_t in = 0, zero = 0;
  for (size_t at = 0; at < text.size(); at += kYieldEvery) {
    const size_t end = std::min(text.size(), at + kYieldEvery);
    for (size_t i = at; i < end; ++i) {  // no call inside: the compiler vectorizes it
      const unsigned char c = static_cast<unsigned char>(text[i]);
      in += c >= 32 && c <= 57;
      zero += c == 0;
    }
    // Only full 4,096-byte blocks yield inside the loop; the final yield always runs, so exactly
    // 4,096 bytes yield twice.
    if (end - at == kYieldEvery && yield) yield();
  }
  if (yield) yield();
  const size_t counted = zeros == ZeroBytes::kRemoved ? text.size() - zero : text.size();
  // Strict majority: "1,2,3,4,5,6 a" has 12 of 13 characters in range, and 12 > 1; empty text
  // gives 0 > 0, false.
  return in > counted - in;
}

}  // namespace zefo
