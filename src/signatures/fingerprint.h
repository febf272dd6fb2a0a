// File fingerprints: short texts taken from a few hundred bytes at fixed places, upper-case
// hexadecimal without leading zeros. Not cryptographic digests.
#pragma once

#include <cstdint>
#include <string>

#include "core/file_access.h"

namespace zefo {

// Every tenth byte of a 300-byte sample (from position 4,000 in files over 4,300 bytes,
// else from the start), as hexadecimal text, reversed. Empty for an empty file.
std::string SampleFingerprint(FileAccess& fa, int32_t handle);

// Two sums of b^2.2 over the bytes of the first 400 (offsets 0-199 and 200-399), each
// rounded after every addition, as hexadecimal text. Empty for an empty file.
std::string PowerSumFingerprint(FileAccess& fa, int32_t handle);

// The same over bytes in memory: the first 400 of them.
std::string PowerSumFingerprintOf(const uint8_t* data, size_t size);

// The fingerprint the database lookup uses: the sample fingerprint, or the power-sum
// fingerprint when the sample one is empty or all zeros.
std::string LookupFingerprint(FileAccess& fa, int32_t handle);

// The lookup fingerprint of bytes in memory (an object found inside a file), taken as from a
// file holding exactly those bytes.
std::string LookupFingerprintOf(const uint8_t* data, size_t size);

}  // namespace zefo
