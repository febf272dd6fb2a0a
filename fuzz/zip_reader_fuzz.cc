// Arbitrary bytes as a file read by the ZIP reader.
#include "archive/zip_reader.h"
#include "archive_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FuzzReader<zefo::Cls_Zip>(data, size, "C:\\a.zip");
  return 0;
}
