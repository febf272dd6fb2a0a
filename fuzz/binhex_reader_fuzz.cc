// Arbitrary text after the BinHex line: forks never above the bound.
#include <cstdlib>

#include "unpack/binhex_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = "(This file must be converted with BinHex 4.0)\n:";
  text.append(reinterpret_cast<const char*>(data), size);
  zefo::BinHexFile file;
  zefo::ReadBinHex(text, 2048, &file);
  if (file.data.size() > 2048 || file.resource.size() > 2048) std::abort();
  return 0;
}
