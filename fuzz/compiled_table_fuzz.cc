// Arbitrary bytes as the compiled copy of a signature database: the reader checks it, and
// when it accepts it, the table is asked for its lists and looked up.
#include <cstring>
#include <string>

#include "signatures/compiled_table.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo;
  std::string image(reinterpret_cast<const char*>(data), size);
  // Give the checksum a chance: inputs are rewritten with their own checksum, and read for
  // the source they say they were made from.
  uint64_t source = 0;
  if (image.size() >= 48) {
    const uint64_t sum = CompiledTableChecksum(image);
    std::memcpy(&image[40], &sum, 8);
    std::memcpy(&source, &image[16], 8);
  }
  SignatureTable table;
  if (!ReadCompiledSignatureTable(image, source, &table)) return 0;
  for (const std::string& fp : table.fingerprints()) table.Lookup(fp);
  table.Lookup(std::string_view(reinterpret_cast<const char*>(data), size < 64 ? size : 64));
  (void)table.names().size();
  return 0;
}
