/*
 * Computes CRC-32 values with tables that are built once and then shared. The whole-buffer routine
 * handles 8 input bytes per table step and passes the remaining 0 to 7 bytes to the byte routine
 * through the shared register.
 */
#include "archive/crc32.h"

#include <cstring>

namespace zefo {

const Cls_CRC32::Tables& Cls_CRC32::BuildTables() {
  // A function-local static is built once, and C++ makes its initialisation thread-safe on first
  // use.
  static const struct Built {
    Tables t;
    Built() {
      for (uint32_t i = 0; i < 256; ++i) {
        uint32_t c = i;
        for (int k = 0; k < 8; ++k) c = (c & 1) ? (c >> 1) ^ 0xEDB88320u : c >> 1;
        t[0][i] = c;
      }
      for (int k = 1; k < 8; ++k) {
        // t[k][i] is the CRC of byte i followed by k zero bytes, so eight lookups advance the
        // register by 8 bytes at once.
        for (int i = 0; i < 256; ++i) t[k][i] = (t[k - 1][i] >> 8) ^ t[0][t[k - 1][i] & 0xFF];
      }
    }
  } built;
  return built.t;
}

Cls_CRC32::Cls_CRC32() : table_(&BuildTables()) {}

uint32_t Cls_CRC32::CalcCRC32File(const uint8_t* p, size_t n) {
  ResetCRC32();
  uint32_t c = reg_;
  for (; n >= 8; p += 8, n -= 8) {
    uint32_t lo, hi;
    std::memcpy(&lo, p, 4);
    std::memcpy(&hi, p + 4, 4);
    // Only the first 4 bytes meet the running register; the next 4 enter the CRC at full strength.
    lo ^= c;
    const Tables& t = *table_;
    c = t[7][lo & 0xFF] ^ t[6][(lo >> 8) & 0xFF] ^ t[5][(lo >> 16) & 0xFF] ^ t[4][lo >> 24] ^ t[3][hi & 0xFF] ^
        t[2][(hi >> 8) & 0xFF] ^ t[1][(hi >> 16) & 0xFF] ^ t[0][hi >> 24];
  }
  // The register is stored before the tail so that CalcCRC32Byte continues from it.
  reg_ = c;
  while (n--) CalcCRC32Byte(*p++);
  return CRC32();
}

}  // namespace zefo
