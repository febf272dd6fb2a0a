// The filters of PDF streams: FlateDecode (zlib), ASCIIHexDecode, ASCII85Decode, LZWDecode,
// RunLengthDecode, the PNG and TIFF predictors of the first and fourth, and chains of them.
// Every filter writes at most `max` bytes.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

enum class PdfDecoded {
  kWhole,
  kDamaged,      // the encoded bytes end early or hold bytes the filter does not know
  kCut,          // the output reached max
  kUnsupported,  // a filter this reader does not know
};

// One filter of a stream's chain, with the parameters the decoders use.
struct PdfFilter {
  std::string name;      // as the stream names it ("FlateDecode", "AHx", ...)
  int predictor = 1;     // 1 none, 2 TIFF, 10-15 PNG
  int colors = 1;
  int bits_per_component = 8;
  int columns = 1;
  int early_change = 1;  // LZW
};

PdfDecoded DecodeFlate(std::string_view in, size_t max, std::string* out);
PdfDecoded DecodeAsciiHex(std::string_view in, size_t max, std::string* out);
PdfDecoded DecodeAscii85(std::string_view in, size_t max, std::string* out);
PdfDecoded DecodeLzw(std::string_view in, int early_change, size_t max, std::string* out);
PdfDecoded DecodeRunLength(std::string_view in, size_t max, std::string* out);
// Undoes a predictor over rows of the filter's columns, colors and bits.
PdfDecoded Unpredict(const PdfFilter& filter, std::string_view in, size_t max, std::string* out);

// The stream's bytes through each filter in order. Image filters (DCT, JPX, CCITT, JBIG2)
// end the chain: their data is handed on as it is. The result is the worst of the steps.
PdfDecoded ApplyFilters(const std::vector<PdfFilter>& chain, std::string_view in, size_t max, std::string* out);

}  // namespace zefo
