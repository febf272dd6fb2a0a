// Arbitrary bytes as a file read by the TAR reader.
#include "archive/tar_reader.h"
#include "archive_reader_fuzz.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FuzzReader<zefo::Cls_Tar>(data, size, "C:\\a.tar");
  return 0;
}
