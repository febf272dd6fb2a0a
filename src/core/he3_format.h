// Layout constants and rejection texts of the HE3 container, shared by encoder and decoder.
#pragma once

#include <cstdint>

namespace zefo {

constexpr uint8_t kHe3StoredMarker[4] = {'H', 'E', '0', 13};
constexpr uint8_t kHe3CompressedMarker[4] = {'H', 'E', '3', 13};
// Marker, checksum, uncompressed length and N: the code pairs start here.
constexpr int kHe3HeaderSize = 11;
// Nodes the decoder's tree may use (room for 256 leaves and 255 inner nodes).
constexpr int kHe3MaxNodes = 512;

constexpr char kHe3IdSource[] = "HuffmanDecode()";
constexpr char kHe3IdMessage[] =
    "The data either was not compressed with HE3 or is corrupt (identification string not found)";
constexpr char kHe3DecodeSource[] = "clsHuffman.Decode()";
constexpr char kHe3ChecksumMessage[] = "The data might be corrupted (checksum did not match expected value)";

}  // namespace zefo
