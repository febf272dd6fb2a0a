// SipHash-2-4: a keyed hash of byte strings, with a 64-bit or a 128-bit result. With a
// secret key its results cannot be steered by whoever chooses the bytes.
#pragma once

#include <array>
#include <cstdint>
#include <string_view>

namespace zefo {

using SipKey = std::array<uint8_t, 16>;
using Digest128 = std::array<uint8_t, 16>;

uint64_t SipHash64(const SipKey& key, std::string_view bytes);
// The 128-bit variant's two words, little-endian, low word first.
Digest128 SipHash128(const SipKey& key, std::string_view bytes);

}  // namespace zefo
