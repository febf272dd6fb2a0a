// Arbitrary bytes through a chain of PDF filters the first bytes choose: output never above
// the bound.
#include <cstdlib>

#include "unpack/pdf_filters.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 3) return 0;
  static const char* const kNames[] = {"FlateDecode", "ASCIIHexDecode", "ASCII85Decode", "LZWDecode",
                                       "RunLengthDecode", "DCTDecode", "Other"};
  std::vector<zefo::PdfFilter> chain;
  for (int k = 0; k < 2; ++k) {
    zefo::PdfFilter f;
    f.name = kNames[data[k] % 7];
    f.predictor = data[k] & 0x80 ? 10 + data[2] % 6 : (data[k] & 0x40 ? 2 : 1);
    f.columns = 1 + data[2] % 9;
    f.colors = 1 + (data[2] >> 4) % 4;
    f.early_change = data[k] & 1;
    chain.push_back(f);
  }
  std::string out;
  zefo::ApplyFilters(chain, {reinterpret_cast<const char*>(data + 3), size - 3}, 65536, &out);
  if (out.size() > 65536) std::abort();
  return 0;
}
