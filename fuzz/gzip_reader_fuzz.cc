// Arbitrary bytes as a file read by the GZIP reader.
#include "archive/gzip_reader.h"
#include "archive_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FuzzReader<zefo::Cls_GZip>(data, size, "C:\\a.gz");
  return 0;
}
