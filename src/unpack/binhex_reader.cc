/*
 * Decodes BinHex 4.0 text into a name and two forks. ReadBinHex finds the marker, then the colon
 * that opens the data, turns each alphabet character into six bits and undoes the run-length
 * coding as bytes come out. Finally it splits the bytes into header and forks. Trouble along the
 * way sets damaged and keeps what was decoded; only a missing marker or opening colon yields
 * false.
 */
#include "unpack/binhex_reader.h"

#include <array>
#include <cstdint>

namespace zefo {
namespace {

constexpr std::string_view kMarker = "(This file must be converted with BinHex";
constexpr std::string_view kAlphabet = "!\"#$%&'()*+,-012345689@ABCDEFGHIJKLMNPQRSTUVXYZ[`abcdefhijklmpqr";
constexpr unsigned char kRunMark = 0x90;

// Built once on first use, this maps each byte to its alphabet index, or -1 outside it. A
// function-local static is initialised once even with several threads.
const std::array<int8_t, 256>& Values() {
  static const std::array<int8_t, 256> table = [] {
    std::array<int8_t, 256> t;
    t.fill(-1);
    for (size_t i = 0; i < kAlphabet.size(); ++i) t[static_cast<unsigned char>(kAlphabet[i])] = static_cast<int8_t>(i);
    return t;
  }();
  return table;
}

uint32_t Big32(std::string_view b, size_t at) {
  return static_cast<uint32_t>(static_cast<unsigned char>(b[at])) << 24 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 1])) << 16 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 2])) << 8 |
         static_cast<uint32_t>(static_cast<unsigned char>(b[at + 3]));
}

}  // namespace

bool LooksLikeBinHex(std::string_view head) {
  // Text before the line is allowed (a mail's), the binary header of another kind is not.
  const size_t at = head.find(kMarker);
  return at != std::string_view::npos && head.substr(0, at).find('\0') == std::string_view::npos;
}

bool ReadBinHex(std::string_view text, size_t max, BinHexFile* out) {
  const size_t marker = text.find(kMarker);
  if (marker == std::string_view::npos) return false;
  // The data starts at a colon that begins a line after the marker.
  size_t start = text.find('\n', marker);
  // Lines are tried in turn, skipping leading blanks and blank lines. The first line whose first
  // other character is ':' starts the data; if none does, there is no data.
  while (start != std::string_view::npos) {
    size_t i = start + 1;
    while (i < text.size() && (text[i] == '\r' || text[i] == '\n' || text[i] == ' ' || text[i] == '\t')) ++i;
    if (i < text.size() && text[i] == ':') {
      start = i + 1;
      break;
    }
    start = text.find('\n', i);
  }
  if (start == std::string_view::npos) return false;
  // The forks and the header, at most: the header's bytes, two forks of max, their sums.
  const size_t room = max > (SIZE_MAX - 200) / 2 ? SIZE_MAX : 2 * max + 200;
  std::string raw;       // after the run-length coding is undone
  bool closed = false;
  uint32_t bits = 0;
  int have = 0;
  bool run_pending = false;
  unsigned char last = 0;
  bool have_last = false;
  const auto& values = Values();
  // Undoes the run-length coding. 0x90 then a count n repeats the previous byte so that it appears
  // n times in all ("A", 0x90, 4 gives "AAAA"), and 0x90 then 0 is a literal 0x90. A run with no
  // byte before it marks the data damaged and is dropped.
  const auto put = [&](unsigned char byte) {
    if (run_pending) {
      run_pending = false;
      if (byte == 0) {
        raw.push_back(static_cast<char>(kRunMark));
        last = kRunMark;
        have_last = true;
        return;
      }
      if (!have_last) {
        out->damaged = true;
        return;
      }
      for (int k = 1; k < byte && raw.size() < room; ++k) raw.push_back(static_cast<char>(last));
      return;
    }
    if (byte == kRunMark) {
      run_pending = true;
      return;
    }
    raw.push_back(static_cast<char>(byte));
    last = byte;
    have_last = true;
  };
  // Each character adds six bits, and once eight are held the top eight come out, so four
  // characters give three bytes. The closing colon ends the data; a character outside the alphabet
  // stops decoding as damaged.
  for (size_t i = start; i < text.size() && raw.size() < room; ++i) {
    const unsigned char c = static_cast<unsigned char>(text[i]);
    if (c == ':') {
      closed = true;
      break;
    }
    if (c == '\r' || c == '\n' || c == ' ' || c == '\t') continue;
    const int v = values[c];
    if (v < 0) {
      out->damaged = true;
      break;
    }
    bits = (bits << 6) | static_cast<uint32_t>(v);
    have += 6;
    if (have >= 8) {
      have -= 8;
      put(static_cast<unsigned char>(bits >> have));
    }
  }
  if (!closed) out->damaged = true;
  // The header: name length, name, version, type, creator, flags, two fork lengths, a sum.
  if (raw.empty()) return true;
  const size_t n = static_cast<unsigned char>(raw[0]);
  // The header is 22 bytes plus the name: 31 bytes for a nine-letter name, the last two being its
  // sum.
  const size_t header = 1 + n + 1 + 4 + 4 + 2 + 4 + 4 + 2;
  if (n == 0 || n > 63 || raw.size() < header) {
    out->damaged = true;
    return true;
  }
  out->name.assign(raw, 1, n);
  // Offset of the data-fork length, read big-endian; the resource-fork length follows it.
  const size_t lengths = 1 + n + 1 + 4 + 4 + 2;
  const uint32_t data_length = Big32(raw, lengths);
  const uint32_t resource_length = Big32(raw, lengths + 4);
  size_t at = header;
  // Copies one fork from at. A fork running past the decoded bytes is taken short and marks
  // damaged; one above max is cut to max and marks cut. at still advances by the whole available
  // length plus two sum bytes, so the resource fork starts after the full data fork even when only
  // max bytes of it were kept.
  const auto fork = [&](uint32_t length, std::string* into) {
    at = std::min(at, raw.size());
    const size_t available = raw.size() - at;
    size_t take = std::min<size_t>(length, available);
    if (take < length) out->damaged = true;
    if (take > max) {
      take = max;
      out->cut = true;
    }
    into->assign(raw, at, take);
    at += std::min<size_t>(length, available);
    at += 2;  // the fork's sum
  };
  fork(data_length, &out->data);
  // A zero resource length leaves resource empty.
  if (resource_length > 0) fork(resource_length, &out->resource);
  return true;
}

}  // namespace zefo
