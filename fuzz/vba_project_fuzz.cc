// Arbitrary bytes as a compressed VBA container, as dir records and as a module's source.
#include <cstdlib>

#include "unpack/vba_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view in(reinterpret_cast<const char*>(data), size);
  std::string out;
  zefo::DecompressVba(in, 100000, &out);
  if (out.size() > 100000) std::abort();
  std::vector<zefo::VbaModule> modules;
  zefo::ReadVbaDir(in, &modules);
  zefo::ReadVbaDir(out, &modules);
  // Squeezing blanks never lengthens a source.
  if (zefo::NormaliseVbaSource(in).size() > size || zefo::NormaliseVbaSource(out).size() > out.size()) std::abort();
  return 0;
}
