// Arbitrary bytes as a PDF document: streams within the bound, deep nesting stopped.
#include <cstdlib>

#include "unpack/pdf_reader.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::string bytes = "%PDF-1.7\n";
  bytes.append(reinterpret_cast<const char*>(data), size);
  zefo::ReadPdf(bytes, 65536, [](const zefo::PdfStream& s) {
    if (s.bytes.size() > 65536) std::abort();
    return true;
  });
  return 0;
}
