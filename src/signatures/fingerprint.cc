/*
 * Turns a file's bytes, read through the file class or held in memory, into short upper-case
 * hexadecimal texts. The sample fingerprint writes every tenth byte of a 300-byte window and then
 * reverses the whole text. The power-sum fingerprint adds table values over two 200-byte halves.
 * The lookup fingerprint is the sample one unless that holds only zeros. The in-memory functions
 * mirror the file ones, using 0-based indexes where the file class counts positions from 1.
 */
#include "signatures/fingerprint.h"

#include <array>
#include <cmath>

namespace zefo {
namespace {

constexpr char kHex[] = "0123456789ABCDEF";

// Writes v without leading zeros, most significant digit first: digits are gathered from the low
// end and pushed in reverse. The do-while makes 0 give "0", and 8 digits cover any 32-bit value.
void AppendHex(uint32_t v, std::string* out) {
  char digits[8];
  int n = 0;
  do {
    digits[n++] = kHex[v & 15];
    v >>= 4;
  } while (v);
  while (n) out->push_back(digits[--n]);
}

// b^2.2 rounded to the nearest integer; no byte value's power lies near a half.
const std::array<int32_t, 256>& PowerTable() {
  // Built once, on the first call, as a function-local static.
  static const std::array<int32_t, 256> table = [] {
    std::array<int32_t, 256> t{};
    for (int b = 0; b < 256; ++b) t[b] = static_cast<int32_t>(std::llround(std::pow(static_cast<double>(b), 2.2)));
    return t;
  }();
  return table;
}

}  // namespace

std::string SampleFingerprint(FileAccess& fa, int32_t handle) {
  const int32_t size = fa.VbFileLen(handle);
  if (size <= 0) return std::string();
  Bytes sample;
  if (size > 4300) fa.VbReadFileB(handle, 4000, 300, &sample);
  else if (size > 300) fa.VbReadFileB(handle, 1, 300, &sample);
  else fa.VbReadFileB(handle, 1, size, &sample);
  std::string text;
  // Bytes below 16 give one digit, so the text has no fixed width. "abc" samples offset 0 alone
  // and gives "61".
  for (size_t offset = 0; offset < 300 && offset < sample.size(); offset += 10) AppendHex(sample[offset], &text);
  // The whole text is reversed, including the digits of each byte, so "61" becomes "16".
  return std::string(text.rbegin(), text.rend());
}

std::string PowerSumFingerprint(FileAccess& fa, int32_t handle) {
  const int32_t size = fa.VbFileLen(handle);
  if (size <= 0) return std::string();
  Bytes sample;
  fa.VbReadFileB(handle, 1, size > 400 ? 400 : size, &sample);
  return PowerSumFingerprintOf(sample.data(), sample.size());
}

std::string PowerSumFingerprintOf(const uint8_t* data, size_t size) {
  const std::array<int32_t, 256>& power = PowerTable();
  int32_t sums[2] = {0, 0};
  for (size_t half = 0; half < 2; ++half) {
    // A half that lies past size adds nothing. A file under 201 bytes therefore has a second sum
    // of 0 and its text ends in "0", and 1000 zero bytes give "00".
    for (size_t i = half * 200; i < size && i < half * 200 + 200; ++i) sums[half] += power[data[i]];
  }
  std::string text;
  AppendHex(static_cast<uint32_t>(sums[0]), &text);
  AppendHex(static_cast<uint32_t>(sums[1]), &text);
  return text;
}

std::string LookupFingerprintOf(const uint8_t* data, size_t size) {
  if (size == 0) return std::string();
  // The sample is 300 bytes from position 4,000 past 4,300 bytes, else the first 300 (all of
  // a shorter file).
  const uint8_t* sample = size > 4300 ? data + 3999 : data;
  const size_t n = size > 300 ? 300 : size;
  std::string text;
  for (size_t offset = 0; offset < n; offset += 10) AppendHex(sample[offset], &text);
  std::string fp(text.rbegin(), text.rend());
  // An empty or all-zero sample text falls back to the power sum, as LookupFingerprint does with
  // the file class.
  if (fp.find_first_not_of('0') == std::string::npos) fp = PowerSumFingerprintOf(data, size > 400 ? 400 : size);
  return fp;
}

std::string LookupFingerprint(FileAccess& fa, int32_t handle) {
  std::string fp = SampleFingerprint(fa, handle);
  if (fp.find_first_not_of('0') == std::string::npos) fp = PowerSumFingerprint(fa, handle);
  return fp;
}

}  // namespace zefo
