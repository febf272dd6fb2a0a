// Little-endian numbers read from bytes the caller has checked are there (at + 2, at + 4 or
// at + 8 bytes), and UTF-16LE text, as the document formats store them.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

#include "platform/utf16.h"

namespace zefo {

inline uint16_t Le16(std::string_view b, size_t at) {
  return static_cast<uint16_t>(static_cast<unsigned char>(b[at]) | static_cast<unsigned char>(b[at + 1]) << 8);
}

inline uint32_t Le32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(Le16(b, at)) | static_cast<uint32_t>(Le16(b, at + 2)) << 16;
}

inline uint64_t Le64(std::string_view b, size_t at) {
  return static_cast<uint64_t>(Le32(b, at)) | static_cast<uint64_t>(Le32(b, at + 4)) << 32;
}

// UTF-16LE code units as UTF-8 (an odd last byte is dropped).
inline std::string Utf16LeToUtf8(std::string_view b) { return FromUtf16(Utf16LeUnits(std::string(b))); }

}  // namespace zefo
