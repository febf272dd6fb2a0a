// Byte-and-text helpers of the checks: bytes as 8-bit text (one character per byte), upper
// case of the ANSI letters, substring tests, hexadecimal numbers without leading zeros.
#pragma once

#include <cstdint>
#include <string>
#include <string_view>

#include "core/file_access.h"

namespace zefo {

inline std::string_view AsText(const Bytes& b) {
  return std::string_view(reinterpret_cast<const char*>(b.data()), b.size());
}
inline bool Contains(std::string_view text, std::string_view what) { return text.find(what) != std::string_view::npos; }
inline bool StartsWith(std::string_view text, std::string_view what) { return text.substr(0, what.size()) == what; }
inline bool EndsWith(std::string_view text, std::string_view what) {
  return text.size() >= what.size() && text.substr(text.size() - what.size()) == what;
}

// Upper case of ASCII letters; other bytes unchanged.
std::string UpperText(std::string_view text);
std::string LowerText(std::string_view text);
// The text with every zero character removed, upper-cased; at most `limit` characters of it.
std::string UpperWithoutZeros(std::string_view text, size_t limit = std::string::npos);
// Upper-case hexadecimal text of v without leading zeros ("0" for 0).
std::string Hex(uint32_t v);

// The content the keyword checks read: the whole file below 9,001 bytes, else the first
// 4,500 bytes followed by the 4,500 that start at 1-based position size - 4,500.
Bytes ReadHeadAndTail(FileAccess& fa, int32_t handle, int32_t size);

// Rules 13 of the script check and 18 of the member check: true when the characters with
// codes 32 to 57 outnumber all others (zero bytes not counted when they are removed from the
// text first). Calls yield every few thousand bytes.
enum class ZeroBytes { kKept, kRemoved };
bool MostlyPunctuationAndDigits(std::string_view text, const std::function<void()>& yield,
                                ZeroBytes zeros = ZeroBytes::kKept);

}  // namespace zefo
