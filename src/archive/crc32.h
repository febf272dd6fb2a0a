// The CRC-32 of ZIP and GZIP: reflected polynomial 0xEDB88320, initial value all ones,
// final complement.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zefo {

class Cls_CRC32 {
 public:
  Cls_CRC32();
  void ResetCRC32() { reg_ = 0xFFFFFFFFu; }
  void CalcCRC32Byte(uint8_t b) { reg_ = (reg_ >> 8) ^ (*table_)[0][(reg_ ^ b) & 0xFF]; }
  // Resets, feeds the bytes, returns the result.
  uint32_t CalcCRC32File(const uint8_t* data, size_t size);
  uint32_t CalcCRC32File(const std::vector<uint8_t>& data) { return CalcCRC32File(data.data(), data.size()); }
  uint32_t CRC32() const { return ~reg_; }
  void SetCRC32(uint32_t value) { reg_ = ~value; }
  uint32_t GetcrcTable(int index) const { return (*table_)[0][index & 0xFF]; }

 private:
  using Tables = uint32_t[8][256];
  // [0] is the classic byte table; the others let the loop take 8 bytes per step. Built
  // once for the program and shared (read-only) by every instance.
  static const Tables& BuildTables();
  const Tables* table_;
  uint32_t reg_ = 0xFFFFFFFFu;
};

}  // namespace zefo
