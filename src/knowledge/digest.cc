/*
 * Computes MD5, SHA-1 and SHA-256 over an in-memory byte string. Blocks walks the input in 64-byte
 * blocks, builds the padded final one or two blocks, and hands each block to a per-algorithm
 * lambda. That lambda updates the chaining state held by the calling function, which then writes
 * the state out in its algorithm's byte order. Digest dispatches on the kind, and DigestHex
 * formats its result.
 */
#include "knowledge/digest.h"

#include <cstring>

namespace zefo::knowledge {
namespace {

// Shift counts must lie in 1..31, since shifting a 32-bit value by 32 is undefined; every call in
// this file passes a constant in that range.
inline uint32_t Rotl(uint32_t x, int n) { return (x << n) | (x >> (32 - n)); }
inline uint32_t Rotr(uint32_t x, int n) { return (x >> n) | (x << (32 - n)); }

// Runs block(64-byte block) over data with the Merkle-Damgard padding; big_endian_length
// says how the bit length is written in the last block.
template <typename Block>
void Blocks(std::string_view data, bool big_endian_length, Block block) {
  const uint8_t* p = reinterpret_cast<const uint8_t*>(data.data());
  size_t n = data.size();
  // Whole blocks are hashed straight from the input; only the remainder (0..63 bytes) is copied.
  size_t full = n / 64;
  for (size_t i = 0; i < full; ++i) block(p + i * 64);
  uint8_t tail[128] = {};
  const size_t rest = n - full * 64;
  if (rest) std::memcpy(tail, p + full * 64, rest);
  tail[rest] = 0x80;
  // The 0x80 marker and eight length bytes must fit after the remainder. With 55 bytes, 55+1+8 =
  // 64 fits one final block, but 56 bytes give 65, so a second block is needed. With no remainder
  // (64 bytes, say) the tail is one block of padding alone.
  const size_t tail_len = rest + 1 + 8 <= 64 ? 64 : 128;
  const uint64_t bits = static_cast<uint64_t>(n) * 8;
  for (int i = 0; i < 8; ++i) {
    // Byte i of the bit length, lowest first, goes into the last eight bytes of the tail: counted
    // back from the end for big-endian, forward from the field's start for little-endian.
    tail[big_endian_length ? tail_len - 1 - i : tail_len - 8 + i] = static_cast<uint8_t>(bits >> (8 * i));
  }
  block(tail);
  if (tail_len == 128) block(tail + 64);
}

inline uint32_t LoadBe(const uint8_t* p) {
  return (uint32_t{p[0]} << 24) | (uint32_t{p[1]} << 16) | (uint32_t{p[2]} << 8) | p[3];
}
inline uint32_t LoadLe(const uint8_t* p) {
  return (uint32_t{p[3]} << 24) | (uint32_t{p[2]} << 16) | (uint32_t{p[1]} << 8) | p[0];
}

void Md5(std::string_view data, uint8_t* out) {
  static constexpr uint32_t kK[64] = {
      0xd76aa478, 0xe8c7b756, 0x242070db, 0xc1bdceee, 0xf57c0faf, 0x4787c62a, 0xa8304613, 0xfd469501,
      0x698098d8, 0x8b44f7af, 0xffff5bb1, 0x895cd7be, 0x6b901122, 0xfd987193, 0xa679438e, 0x49b40821,
      0xf61e2562, 0xc040b340, 0x265e5a51, 0xe9b6c7aa, 0xd62f105d, 0x02441453, 0xd8a1e681, 0xe7d3fbc8,
      0x21e1cde6, 0xc33707d6, 0xf4d50d87, 0x455a14ed, 0xa9e3e905, 0xfcefa3f8, 0x676f02d9, 0x8d2a4c8a,
      0xfffa3942, 0x8771f681, 0x6d9d6122, 0xfde5380c, 0xa4beea44, 0x4bdecfa9, 0xf6bb4b60, 0xbebfbc70,
      0x289b7ec6, 0xeaa127fa, 0xd4ef3085, 0x04881d05, 0xd9d4d039, 0xe6db99e5, 0x1fa27cf8, 0xc4ac5665,
      0xf4292244, 0x432aff97, 0xab9423a7, 0xfc93a039, 0x655b59c3, 0x8f0ccc92, 0xffeff47d, 0x85845dd1,
      0x6fa87e4f, 0xfe2ce6e0, 0xa3014314, 0x4e0811a1, 0xf7537e82, 0xbd3af235, 0x2ad7d2bb, 0xeb86d391};
  // Four rotation amounts per group of 16 steps, picked by (i/16)*4 + i%4; step 17 uses kS[4+1] =
  // 9.
  static constexpr int kS[16] = {7, 12, 17, 22, 5, 9, 14, 20, 4, 11, 16, 23, 6, 10, 15, 21};
  uint32_t h[4] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476};
  Blocks(data, false, [&](const uint8_t* b) {
    uint32_t m[16];
    // MD5 reads its message words and writes its result little-endian, unlike the two SHA
    // functions.
    for (int i = 0; i < 16; ++i) m[i] = LoadLe(b + 4 * i);
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3];
    for (int i = 0; i < 64; ++i) {
      uint32_t f;
      int g;
      // Each group of 16 steps reads the message words in its own order; step 17 reads word
      // (5*17+1)%16 = 6, and step 33 reads (3*33+5)%16 = 8.
      if (i < 16) f = (bb & c) | (~bb & d), g = i;
      else if (i < 32) f = (d & bb) | (~d & c), g = (5 * i + 1) % 16;
      else if (i < 48) f = bb ^ c ^ d, g = (3 * i + 5) % 16;
      else f = c ^ (bb | ~d), g = (7 * i) % 16;
      // The registers rotate one place per step, and only the new second register takes the mixed
      // value.
      const uint32_t t = d;
      d = c;
      c = bb;
      bb = bb + Rotl(a + f + kK[i] + m[g], kS[(i / 16) * 4 + i % 4]);
      a = t;
    }
    h[0] += a, h[1] += bb, h[2] += c, h[3] += d;
  });
  for (int i = 0; i < 4; ++i) {
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (8 * j));
  }
}

void Sha1(std::string_view data, uint8_t* out) {
  uint32_t h[5] = {0x67452301, 0xefcdab89, 0x98badcfe, 0x10325476, 0xc3d2e1f0};
  Blocks(data, true, [&](const uint8_t* b) {
    uint32_t w[80];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe(b + 4 * i);
    // Words 16..79 are expanded from the 16 block words by XOR and a one-bit rotation.
    for (int i = 16; i < 80; ++i) w[i] = Rotl(w[i - 3] ^ w[i - 8] ^ w[i - 14] ^ w[i - 16], 1);
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4];
    for (int i = 0; i < 80; ++i) {
      uint32_t f, k;
      if (i < 20) f = (bb & c) | (~bb & d), k = 0x5a827999;
      else if (i < 40) f = bb ^ c ^ d, k = 0x6ed9eba1;
      else if (i < 60) f = (bb & c) | (bb & d) | (c & d), k = 0x8f1bbcdc;
      else f = bb ^ c ^ d, k = 0xca62c1d6;
      const uint32_t t = Rotl(a, 5) + f + e + k + w[i];
      // Registers move down one place, with c taking b rotated by 30 and a taking the step's sum.
      e = d, d = c, c = Rotl(bb, 30), bb = a, a = t;
    }
    h[0] += a, h[1] += bb, h[2] += c, h[3] += d, h[4] += e;
  });
  for (int i = 0; i < 5; ++i) {
    // Each state word is written most significant byte first.
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
  }
}

void Sha256(std::string_view data, uint8_t* out) {
  static constexpr uint32_t kK[64] = {
      0x428a2f98, 0x71374491, 0xb5c0fbcf, 0xe9b5dba5, 0x3956c25b, 0x59f111f1, 0x923f82a4, 0xab1c5ed5,
      0xd807aa98, 0x12835b01, 0x243185be, 0x550c7dc3, 0x72be5d74, 0x80deb1fe, 0x9bdc06a7, 0xc19bf174,
      0xe49b69c1, 0xefbe4786, 0x0fc19dc6, 0x240ca1cc, 0x2de92c6f, 0x4a7484aa, 0x5cb0a9dc, 0x76f988da,
      0x983e5152, 0xa831c66d, 0xb00327c8, 0xbf597fc7, 0xc6e00bf3, 0xd5a79147, 0x06ca6351, 0x14292967,
      0x27b70a85, 0x2e1b2138, 0x4d2c6dfc, 0x53380d13, 0x650a7354, 0x766a0abb, 0x81c2c92e, 0x92722c85,
      0xa2bfe8a1, 0xa81a664b, 0xc24b8b70, 0xc76c51a3, 0xd192e819, 0xd6990624, 0xf40e3585, 0x106aa070,
      0x19a4c116, 0x1e376c08, 0x2748774c, 0x34b0bcb5, 0x391c0cb3, 0x4ed8aa4a, 0x5b9cca4f, 0x682e6ff3,
      0x748f82ee, 0x78a5636f, 0x84c87814, 0x8cc70208, 0x90befffa, 0xa4506ceb, 0xbef9a3f7, 0xc67178f2};
  uint32_t h[8] = {0x6a09e667, 0xbb67ae85, 0x3c6ef372, 0xa54ff53a, 0x510e527f, 0x9b05688c, 0x1f83d9ab, 0x5be0cd19};
  Blocks(data, true, [&](const uint8_t* b) {
    uint32_t w[64];
    for (int i = 0; i < 16; ++i) w[i] = LoadBe(b + 4 * i);
    for (int i = 16; i < 64; ++i) {
      const uint32_t s0 = Rotr(w[i - 15], 7) ^ Rotr(w[i - 15], 18) ^ (w[i - 15] >> 3);
      const uint32_t s1 = Rotr(w[i - 2], 17) ^ Rotr(w[i - 2], 19) ^ (w[i - 2] >> 10);
      w[i] = w[i - 16] + s0 + w[i - 7] + s1;
    }
    uint32_t a = h[0], bb = h[1], c = h[2], d = h[3], e = h[4], f = h[5], g = h[6], hh = h[7];
    for (int i = 0; i < 64; ++i) {
      const uint32_t t1 = hh + (Rotr(e, 6) ^ Rotr(e, 11) ^ Rotr(e, 25)) + ((e & f) ^ (~e & g)) + kK[i] + w[i];
      const uint32_t t2 = (Rotr(a, 2) ^ Rotr(a, 13) ^ Rotr(a, 22)) + ((a & bb) ^ (a & c) ^ (bb & c));
      // All eight registers move down one place; e and a take the step's two sums.
      hh = g, g = f, f = e, e = d + t1, d = c, c = bb, bb = a, a = t1 + t2;
    }
    h[0] += a, h[1] += bb, h[2] += c, h[3] += d, h[4] += e, h[5] += f, h[6] += g, h[7] += hh;
  });
  for (int i = 0; i < 8; ++i) {
    for (int j = 0; j < 4; ++j) out[4 * i + j] = static_cast<uint8_t>(h[i] >> (24 - 8 * j));
  }
}

}  // namespace

size_t DigestSize(DigestKind kind) {
  switch (kind) {
    case DigestKind::kMd5: return 16;
    case DigestKind::kSha1: return 20;
    case DigestKind::kSha256: return 32;
  }
  // Reached only for a value outside the three enumerators; the zero makes DigestHex emit no
  // characters.
  return 0;
}

void Digest(DigestKind kind, std::string_view data, uint8_t* out) {
  switch (kind) {
    case DigestKind::kMd5: Md5(data, out); break;
    case DigestKind::kSha1: Sha1(data, out); break;
    case DigestKind::kSha256: Sha256(data, out); break;
  }
}

std::string DigestHex(DigestKind kind, std::string_view data) {
  // Thirty-two bytes hold the largest digest, SHA-256's; only DigestSize(kind) of them are read.
  uint8_t d[32];
  Digest(kind, data, d);
  static const char* kHex = "0123456789abcdef";
  std::string out;
  // Two lowercase hex characters per byte, high nibble first, so MD5 gives 32 characters.
  for (size_t i = 0; i < DigestSize(kind); ++i) out += kHex[d[i] >> 4], out += kHex[d[i] & 15];
  return out;
}

}  // namespace zefo::knowledge
