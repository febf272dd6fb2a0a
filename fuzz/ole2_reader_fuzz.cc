// Arbitrary bytes as a compound file: every stream read within bounds and limits, loops in
// its chains stopped; the embedded-object and VBA readers over what the streams hold.
#include <cstdlib>

#include "unpack/ole2_native.h"
#include "unpack/ole2_reader.h"
#include "unpack/vba_project.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes("\xD0\xCF\x11\xE0\xA1\xB1\x1A\xE1", 8);
  bytes.append(reinterpret_cast<const char*>(data), size);
  zefo::Ole2File file;
  if (!file.Open(bytes)) return 0;
  std::string s;
  for (const zefo::Ole2Entry& e : file.entries()) {
    file.Read(e, 65536, &s);
    if (s.size() > 65536) std::abort();
    zefo::NativeFile native;
    zefo::ReadOle10Native(s, &native);
    std::string dir;
    zefo::DecompressVba(s, 65536, &dir);
    std::vector<zefo::VbaModule> modules;
    zefo::ReadVbaDir(dir, &modules);
    file.Child(0, e.name);
  }
  return 0;
}
