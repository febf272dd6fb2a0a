/*
 * Computes SipHash-2-4 with a 16-byte key. SipState holds the four state words, mixes in each
 * little-endian 8-byte word with two rounds, and finishes with four rounds. The 128-bit form
 * changes extra constants at the start and between its two output words, and derives the second
 * word from the state left after the first.
 */
#include "core/sip_hash.h"

#include <cstring>

namespace zefo {
namespace {

// b is 13, 16, 17, 21 or 32 here, never 0 or 64, so both shifts are defined.
uint64_t Rotl(uint64_t x, int b) { return (x << b) | (x >> (64 - b)); }

uint64_t Load64(const uint8_t* p) {
  uint64_t v = 0;
  // Builds from the highest byte down, so byte 0 ends lowest, little-endian on any host.
  for (int i = 7; i >= 0; --i) v = (v << 8) | p[i];
  return v;
}

struct SipState {
  uint64_t v0, v1, v2, v3;

  SipState(const SipKey& key, bool wide) {
    const uint64_t k0 = Load64(key.data()), k1 = Load64(key.data() + 8);
    v0 = k0 ^ 0x736f6d6570736575ULL;
    v1 = k1 ^ 0x646f72616e646f6dULL;
    v2 = k0 ^ 0x6c7967656e657261ULL;
    v3 = k1 ^ 0x7465646279746573ULL;
    // Only the 128-bit form changes v1, so the two widths differ from their first round.
    if (wide) v1 ^= 0xee;
  }

  void Round() {
    v0 += v1, v1 = Rotl(v1, 13), v1 ^= v0, v0 = Rotl(v0, 32);
    v2 += v3, v3 = Rotl(v3, 16), v3 ^= v2;
    v0 += v3, v3 = Rotl(v3, 21), v3 ^= v0;
    v2 += v1, v1 = Rotl(v1, 17), v1 ^= v2, v2 = Rotl(v2, 32);
  }

  void Absorb(uint64_t m) {
    v3 ^= m;
    Round(), Round();
    v0 ^= m;
  }

  void AbsorbAll(std::string_view bytes) {
    const auto* p = reinterpret_cast<const uint8_t*>(bytes.data());
    const size_t n = bytes.size();
    size_t i = 0;
    for (; i + 8 <= n; i += 8) Absorb(Load64(p + i));
    // The final word holds the length mod 256 in its top byte and the 0 to 7 leftover bytes below
    // it; e.g. 9 bytes absorb one full word, then 0x09 << 56 with the ninth byte at the bottom.
    uint64_t last = static_cast<uint64_t>(n & 0xff) << 56;
    for (size_t j = 0; i + j < n; ++j) last |= static_cast<uint64_t>(p[i + j]) << (8 * j);
    Absorb(last);
  }

  uint64_t Finish(uint8_t x) {
    v2 ^= x;
    Round(), Round(), Round(), Round();
    return v0 ^ v1 ^ v2 ^ v3;
  }
};

void Store64(uint64_t v, uint8_t* out) {
  for (int i = 0; i < 8; ++i) out[i] = static_cast<uint8_t>(v >> (8 * i));
}

}  // namespace

uint64_t SipHash64(const SipKey& key, std::string_view bytes) {
  SipState s(key, false);
  s.AbsorbAll(bytes);
  return s.Finish(0xff);
}

Digest128 SipHash128(const SipKey& key, std::string_view bytes) {
  SipState s(key, true);
  s.AbsorbAll(bytes);
  Digest128 out;
  Store64(s.Finish(0xee), out.data());
  // The second word continues from the state after the first, with v1 changed so that it differs
  // from the first word.
  s.v1 ^= 0xdd;
  s.Round(), s.Round(), s.Round(), s.Round();
  Store64(s.v0 ^ s.v1 ^ s.v2 ^ s.v3, out.data() + 8);
  return out;
}

}  // namespace zefo
