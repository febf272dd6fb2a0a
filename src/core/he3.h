// The HE3 container: the program's own byte-oriented Huffman codec. A container is either
// stored ("HE0" CR, then the data) or compressed ("HE3" CR, checksum, length, code table,
// coded data). The same data always encodes to the same container bytes.
#pragma once

#include <cstddef>
#include <cstdint>
#include <string>
#include <vector>

namespace zefo {

using Bytes = std::vector<uint8_t>;

// Outcome of decoding. A rejection names its source and a message, and leaves the buffer
// exactly as it was given.
struct He3Status {
  enum class Result {
    kDecoded,    // the buffer now holds the data
    kUnchanged,  // a compressed container announcing 0 bytes: the buffer is left as it is
    kRejected,
  };
  Result result = Result::kDecoded;
  std::string source;
  std::string message;
  bool rejected() const { return result == Result::kRejected; }
};

// Replaces the buffer's contents with the container of its first `length` bytes
// (length is capped at the buffer's size). Never fails.
void EncodeByte(Bytes& buffer, size_t length);
// Replaces the buffer's contents with the data of the container in its first `length` bytes.
He3Status DecodeByte(Bytes& buffer, size_t length);

// The same over 8-bit text, one byte per character; a rejected text comes back unchanged.
std::string EncodeString(const std::string& text);
std::string DecodeString(const std::string& text, He3Status* status = nullptr);

}  // namespace zefo
