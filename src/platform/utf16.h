// Text as the Windows side stores it: UTF-16 code units. Everything above the platform layer
// speaks UTF-8; these convert at the edge and fold letter case the way names compare there.
#pragma once

#include <string>

namespace zefo {

// UTF-8 text <-> UTF-16 code units (a lone surrogate passes through as it is).
std::u16string ToUtf16(const std::string& utf8);
std::string FromUtf16(const std::u16string& utf16);

// Code units <-> their UTF-16LE bytes, as the registry stores strings (an odd last byte is
// dropped).
std::string Utf16LeBytes(const std::u16string& units);
std::u16string Utf16LeUnits(const std::string& bytes);

// The upper-case form of one code unit, for case-insensitive names: ASCII, Latin-1,
// Latin Extended-A, Greek and Cyrillic letters.
char16_t FoldCase(char16_t c);

// Compares two names case-insensitively the way the registry orders them: unit by unit over
// the common length, then the shorter first. Negative, zero or positive.
int CompareFolded(const std::u16string& a, const std::u16string& b);

}  // namespace zefo
