// Arbitrary text as an RTF document with embedded objects, and their OLE1 headers.
#include <cstdlib>

#include "unpack/ole2_native.h"
#include "unpack/rtf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string text = "{\\rtf1";
  text.append(reinterpret_cast<const char*>(data), size);
  zefo::ReadRtf(text, 8192, [](std::string_view object) {
    if (object.size() > 8192) std::abort();
    std::string name;
    std::string_view native;
    zefo::NativeFile file;
    if (zefo::ReadOle1Object(object, &name, &native)) zefo::ReadPackage(native, &file);
    return true;
  });
  return 0;
}
