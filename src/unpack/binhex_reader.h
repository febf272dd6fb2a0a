// BinHex 4.0, the Macintosh's text form of a file: after the line "(This file must be
// converted with BinHex 4.0)", characters of a 64-letter alphabet between two colons, a
// run-length coding, a header (the file's name, its type, the lengths of its two forks) and
// the data and resource forks.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>

namespace zefo {

// Whether the first bytes of an object carry the BinHex line.
bool LooksLikeBinHex(std::string_view head);

struct BinHexFile {
  std::string name;
  std::string data;      // the data fork
  std::string resource;  // the resource fork
  bool damaged = false;  // characters outside the alphabet, no closing colon, forks cut short
  bool cut = false;      // the decoded bytes reached `max`
};

// Decodes the text's BinHex file, writing at most `max` bytes for each fork; false when the
// text holds no BinHex data at all.
bool ReadBinHex(std::string_view text, size_t max, BinHexFile* out);

}  // namespace zefo
