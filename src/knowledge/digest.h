// MD5, SHA-1 and SHA-256 of a byte string: the hashes ClamAV's hash databases name files and
// PE sections by. Plain implementations of RFC 1321 and FIPS 180-4.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <string_view>

namespace zefo::knowledge {

enum class DigestKind : uint8_t { kMd5 = 0, kSha1 = 1, kSha256 = 2 };

// Bytes of a digest of that kind (16, 20, 32).
size_t DigestSize(DigestKind kind);

// The digest's raw bytes written to out (DigestSize(kind) bytes).
void Digest(DigestKind kind, std::string_view data, uint8_t* out);

// Lower-case hex of the digest.
std::string DigestHex(DigestKind kind, std::string_view data);

}  // namespace zefo::knowledge
