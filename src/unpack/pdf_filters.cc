/*
 * Decodes the byte encodings PDF streams use, each decoder appending to *out, stopping at max and
 * reporting whether its input was read whole, was damaged, was cut at the bound or named a filter
 * it does not know. ApplyFilters runs a stream's chain in order, and each step's output becomes
 * the next step's input. After Flate or LZW it applies Unpredict when that filter's predictor is
 * above 1. The status it returns keeps the first non-whole result, except that a later cut
 * replaces it. HexValue and IsWhite serve the text decoders.
 */
#include "unpack/pdf_filters.h"

#include <zlib.h>

#include <algorithm>
#include <cstdint>
#include <cstdlib>

namespace zefo {
namespace {

// Returns 0..15 for a hex digit of either case and -1 for anything else; e.g. 'B' gives 11.
int HexValue(unsigned char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// NUL counts as white space here, so zero bytes between digits are skipped like blanks.
bool IsWhite(unsigned char c) { return c == ' ' || c == '\t' || c == '\r' || c == '\n' || c == '\f' || c == 0; }

// One inflation with the window bits given (15 zlib, -15 raw).
PdfDecoded Inflate(std::string_view in, int window_bits, size_t max, std::string* out) {
  // The result starts as damaged: only Z_STREAM_END makes it whole and only reaching max makes it
  // cut.
  z_stream z{};
  if (inflateInit2(&z, window_bits) != Z_OK) return PdfDecoded::kDamaged;
  z.next_in = reinterpret_cast<Bytef*>(const_cast<char*>(in.data()));
  // zlib's avail_in is 32-bit, so input beyond UINT32_MAX bytes is not read.
  z.avail_in = static_cast<uInt>(std::min<size_t>(in.size(), UINT32_MAX));
  char buf[16384];
  PdfDecoded result = PdfDecoded::kDamaged;
  for (;;) {
    z.next_out = reinterpret_cast<Bytef*>(buf);
    z.avail_out = sizeof(buf);
    const int rc = inflate(&z, Z_NO_FLUSH);
    const size_t got = sizeof(buf) - z.avail_out;
    // Only the part that fits is kept; e.g. with 100 bytes already in out, max 120 and 300 new
    // bytes, 20 are appended and the result is cut.
    if (out->size() + got > max) {
      out->append(buf, max - out->size());
      result = PdfDecoded::kCut;
      break;
    }
    out->append(buf, got);
    if (rc == Z_STREAM_END) {
      result = PdfDecoded::kWhole;
      break;
    }
    // Any other return code, or no progress with the input used up, leaves the result damaged
    // while keeping what was decoded.
    if (rc != Z_OK || (got == 0 && z.avail_in == 0)) break;  // an error, or the input ends early
  }
  // Frees zlib's state on every way out of the loop.
  inflateEnd(&z);
  return result;
}

}  // namespace

PdfDecoded DecodeFlate(std::string_view in, size_t max, std::string* out) {
  const size_t before = out->size();
  PdfDecoded r = Inflate(in, 15, max, out);
  // The raw retry runs only when the first attempt appended nothing, so the two attempts never mix
  // their output in *out.
  if (r == PdfDecoded::kDamaged && out->size() == before) {
    // Some writers leave out zlib's header: raw deflate.
    r = Inflate(in, -15, max, out);
  }
  return r;
}

// Pairs digits into bytes, high digit first, and stops at '>' or at the end of the input. A
// non-hex, non-white byte makes the stream damaged, but the bytes already appended stay.
PdfDecoded DecodeAsciiHex(std::string_view in, size_t max, std::string* out) {
  int high = -1;
  for (unsigned char c : in) {
    if (c == '>') break;
    if (IsWhite(c)) continue;
    const int v = HexValue(c);
    if (v < 0) return PdfDecoded::kDamaged;
    if (high < 0) {
      high = v;
      continue;
    }
    // Checked before each byte, so output stops exactly at max; e.g. max 2 and input "414243"
    // append two bytes, then report cut.
    if (out->size() >= max) return PdfDecoded::kCut;
    out->push_back(static_cast<char>(high << 4 | v));
    high = -1;
  }
  if (high >= 0) {
    if (out->size() >= max) return PdfDecoded::kCut;
    out->push_back(static_cast<char>(high << 4));  // an odd last digit is followed by 0
  }
  return PdfDecoded::kWhole;
}

PdfDecoded DecodeAscii85(std::string_view in, size_t max, std::string* out) {
  uint32_t group[5];
  int n = 0;
  size_t i = 0;
  // An opening "<~" is optional; the '~' of the closing "~>" ends the loop.
  if (in.substr(0, 2) == "<~") i = 2;
  const auto flush = [&](int count) {
    // count characters (2..5) give count - 1 bytes; the rest are padded with 'u'.
    uint64_t v = 0;
    // Builds the base-85 value, filling missing digits with 84; e.g. the five digits 0,0,0,0,1
    // give v = 1 and the bytes 00 00 00 01.
    for (int k = 0; k < 5; ++k) v = v * 85 + (k < count ? group[k] : 84);
    // Five digits can reach 85^5 - 1, which is above 2^32 - 1, so such a group is damaged.
    if (v > UINT32_MAX) return false;
    // Bytes are taken from the top of v down: k = 0 takes bits 31..24.
    for (int k = 0; k < count - 1; ++k) out->push_back(static_cast<char>(v >> (24 - 8 * k)));
    return true;
  };
  for (; i < in.size(); ++i) {
    const unsigned char c = static_cast<unsigned char>(in[i]);
    if (IsWhite(c)) continue;
    if (c == '~') break;
    // Room for four bytes is required before every character, so output can stop below max.
    if (out->size() + 4 > max) return PdfDecoded::kCut;
    // 'z' means four zero bytes only between groups; inside a group it fails the range check as
    // damaged.
    if (c == 'z' && n == 0) {
      out->append(4, '\0');
      continue;
    }
    if (c < '!' || c > 'u') return PdfDecoded::kDamaged;
    group[n++] = c - '!';
    if (n == 5) {
      if (!flush(5)) return PdfDecoded::kDamaged;
      n = 0;
    }
  }
  // A lone leftover digit cannot make a byte; 2 to 4 digits give 1 to 3 bytes.
  if (n == 1) return PdfDecoded::kDamaged;
  if (n > 1 && !flush(n)) return PdfDecoded::kDamaged;
  return PdfDecoded::kWhole;
}

PdfDecoded DecodeLzw(std::string_view in, int early_change, size_t max, std::string* out) {
  // Codes 0..255 are single bytes and are never redefined; the table holds 12-bit codes at most.
  constexpr int kClear = 256, kEnd = 257, kMaxCodes = 4096;
  // Each code: the code of its prefix, its last byte, its length.
  std::vector<int> prefix(kMaxCodes), length(kMaxCodes);
  // first keeps each string's first byte, so a new entry is formed without walking its prefix
  // chain.
  std::vector<unsigned char> last(kMaxCodes), first(kMaxCodes);
  for (int c = 0; c < 256; ++c) {
    prefix[c] = -1;
    last[c] = first[c] = static_cast<unsigned char>(c);
    length[c] = 1;
  }
  // next is the next free code; previous is -1 after a clear, when no entry may be added.
  int next = 258, width = 9, previous = -1;
  uint32_t bits = 0;
  int have = 0;
  std::string piece;
  for (unsigned char byte : in) {
    // Bits arrive most significant first; have stays at most width + 7 (19), so the 32-bit buffer
    // holds them.
    bits = (bits << 8) | byte;
    have += 8;
    while (have >= width) {
      // Takes the top width unread bits; e.g. with have 16 and width 9, the code is bits 15..7.
      const int code = static_cast<int>((bits >> (have - width)) & ((1u << width) - 1));
      have -= width;
      if (code == kClear) {
        next = 258;
        width = 9;
        previous = -1;
        continue;
      }
      if (code == kEnd) return PdfDecoded::kWhole;
      int entry = code;
      // A code may equal next, the entry being made, only when a previous code exists to build it
      // from.
      if (code > next || (code == next && previous < 0)) return PdfDecoded::kDamaged;
      // Once 4096 codes exist, the table stops growing and later codes only read it.
      if (previous >= 0 && next < kMaxCodes) {
        // The new code: the previous string and the first byte of this one (or of itself).
        prefix[next] = previous;
        first[next] = first[previous];
        last[next] = code == next ? first[previous] : first[code];
        length[next] = length[previous] + 1;
        ++next;
      }
      // The string of the code, from its end back to its start.
      const int n = length[entry];
      if (out->size() + static_cast<size_t>(n) > max) return PdfDecoded::kCut;
      piece.resize(static_cast<size_t>(n));
      // Follows prefix links from the last byte back, filling piece from right to left.
      for (int k = n - 1; k >= 0 && entry >= 0; --k) {
        piece[static_cast<size_t>(k)] = static_cast<char>(last[entry]);
        entry = prefix[entry];
      }
      out->append(piece);
      previous = code;
      // With early_change 1, next reaching 511 switches to 10 bits; with 0 it waits for 512. Width
      // stays at 12 at most.
      if (next + early_change >= (1 << width) && width < 12) ++width;
    }
  }
  return PdfDecoded::kDamaged;  // no end code
}

PdfDecoded DecodeRunLength(std::string_view in, size_t max, std::string* out) {
  size_t i = 0;
  while (i < in.size()) {
    // A length byte n of 0..127 copies the next n+1 bytes, 129..255 repeats one byte 257-n times
    // (254 gives 3), and 128 ends the data.
    const unsigned char n = static_cast<unsigned char>(in[i++]);
    if (n == 128) return PdfDecoded::kWhole;
    if (n < 128) {
      const size_t count = n + 1u;
      if (in.size() - i < count) {
        // What is there of a run cut short, within the bound.
        out->append(in.substr(i, std::min(in.size() - i, max - out->size())));
        return PdfDecoded::kDamaged;
      }
      if (out->size() + count > max) return PdfDecoded::kCut;
      out->append(in.substr(i, count));
      i += count;
    } else {
      // A repeat count with no byte after it is damaged.
      if (i >= in.size()) return PdfDecoded::kDamaged;
      const size_t count = 257u - n;
      if (out->size() + count > max) return PdfDecoded::kCut;
      out->append(count, in[i++]);
    }
  }
  return PdfDecoded::kWhole;  // no end mark: the data ends with the stream
}

PdfDecoded Unpredict(const PdfFilter& f, std::string_view in, size_t max, std::string* out) {
  // A predictor of 1 or less passes the bytes through, clipped to max.
  if (f.predictor <= 1) {
    if (in.size() > max) {
      out->append(in.substr(0, max));
      return PdfDecoded::kCut;
    }
    out->append(in);
    return PdfDecoded::kWhole;
  }
  const int64_t bits_per_pixel = static_cast<int64_t>(f.colors) * f.bits_per_component;
  // Parameters out of these ranges make the stream damaged; the bounds also keep the row-size
  // product small.
  if (f.colors < 1 || f.colors > 32 || f.bits_per_component < 1 || f.bits_per_component > 16 || f.columns < 1 ||
      f.columns > (1 << 24)) {
    return PdfDecoded::kDamaged;
  }
  // The row length in bytes, rounded up; e.g. 3 colors of 8 bits over 5 columns give 15, and 1
  // color of 1 bit over 10 columns gives 2.
  const size_t row = static_cast<size_t>((bits_per_pixel * f.columns + 7) / 8);
  // The distance back to the left neighbour; pixels smaller than a byte use 1.
  const size_t bpp = static_cast<size_t>(std::max<int64_t>(1, bits_per_pixel / 8));
  // TIFF prediction adds each byte to the byte bpp before it in the same row, for 8-bit components
  // only; a short last row is decoded as far as it goes.
  if (f.predictor == 2) {
    if (f.bits_per_component != 8) return PdfDecoded::kUnsupported;
    for (size_t at = 0; at < in.size(); at += row) {
      std::string line(in.substr(at, row));
      for (size_t k = bpp; k < line.size(); ++k) line[k] = static_cast<char>(line[k] + line[k - bpp]);
      if (out->size() + line.size() > max) return PdfDecoded::kCut;
      out->append(line);
    }
    return PdfDecoded::kWhole;
  }
  // PNG: every row starts with its own filter type.
  std::string prior(row, '\0'), line;
  PdfDecoded result = PdfDecoded::kWhole;
  // Each encoded row is a type byte followed by row bytes.
  for (size_t at = 0; at < in.size(); at += row + 1) {
    const unsigned char type = static_cast<unsigned char>(in[at]);
    line.assign(in.substr(at + 1, row));
    // A short last row is still decoded, but the result becomes damaged.
    if (line.size() < row) result = PdfDecoded::kDamaged;
    for (size_t k = 0; k < line.size(); ++k) {
      const int a = k >= bpp ? static_cast<unsigned char>(line[k - bpp]) : 0;
      const int b = static_cast<unsigned char>(prior[k]);
      const int c = k >= bpp ? static_cast<unsigned char>(prior[k - bpp]) : 0;
      int add = 0;
      switch (type) {
        case 0: break;
        case 1: add = a; break;
        case 2: add = b; break;
        // The average is floored: a = 200, b = 101 gives 150.
        case 3: add = (a + b) / 2; break;
        case 4: {
          // Picks whichever of left, up and up-left is nearest to a + b - c, with ties going to a
          // and then b; e.g. a = 10, b = 20, c = 15 gives p = 15 and pc = 0, so c is chosen.
          const int p = a + b - c, pa = std::abs(p - a), pb = std::abs(p - b), pc = std::abs(p - c);
          add = pa <= pb && pa <= pc ? a : pb <= pc ? b : c;
          break;
        }
        // A type above 4 ends decoding as damaged, and the row in progress is not appended.
        default: return PdfDecoded::kDamaged;
      }
      line[k] = static_cast<char>(static_cast<unsigned char>(line[k]) + add);
    }
    if (out->size() + line.size() > max) return PdfDecoded::kCut;
    out->append(line);
    prior.assign(line);
    // Keeps prior exactly row bytes long, so prior[k] stays in range.
    prior.resize(row, '\0');
  }
  return result;
}

PdfDecoded ApplyFilters(const std::vector<PdfFilter>& chain, std::string_view in, size_t max, std::string* out) {
  // Input beyond max is dropped before the first filter, and the status starts as cut.
  std::string current(in.substr(0, std::min(in.size(), max)));
  PdfDecoded worst = in.size() > max ? PdfDecoded::kCut : PdfDecoded::kWhole;
  const auto note = [&worst](PdfDecoded r) {
    if (r != PdfDecoded::kWhole && (worst == PdfDecoded::kWhole || r == PdfDecoded::kCut)) worst = r;
  };
  for (const PdfFilter& f : chain) {
    const std::string& n = f.name;
    std::string next;
    PdfDecoded r;
    if (n == "FlateDecode" || n == "Fl") {
      std::string inflated;
      r = DecodeFlate(current, max, &inflated);
      // With a predictor, the decompressor's status is noted first and r becomes the predictor's
      // status, so both count.
      if (f.predictor > 1) {
        note(r);
        r = Unpredict(f, inflated, max, &next);
      } else {
        next.swap(inflated);
      }
    } else if (n == "LZWDecode" || n == "LZW") {
      std::string expanded;
      r = DecodeLzw(current, f.early_change, max, &expanded);
      if (f.predictor > 1) {
        note(r);
        r = Unpredict(f, expanded, max, &next);
      } else {
        next.swap(expanded);
      }
    } else if (n == "ASCIIHexDecode" || n == "AHx") {
      r = DecodeAsciiHex(current, max, &next);
    } else if (n == "ASCII85Decode" || n == "A85") {
      r = DecodeAscii85(current, max, &next);
    } else if (n == "RunLengthDecode" || n == "RL") {
      r = DecodeRunLength(current, max, &next);
    } else if (n == "DCTDecode" || n == "DCT" || n == "JPXDecode" || n == "CCITTFaxDecode" || n == "CCF" ||
               n == "JBIG2Decode") {
      // The status is left unchanged, and current stays as the data decoded so far.
      break;  // an image: its data is what is scanned
    } else {
      // The chain stops with unsupported, and out gets the bytes decoded before this filter.
      note(PdfDecoded::kUnsupported);
      break;
    }
    note(r);
    current.swap(next);
    // Later filters are not run on incomplete data.
    if (r == PdfDecoded::kCut) break;
  }
  // The previous contents of *out are replaced, not appended to.
  out->swap(current);
  return worst;
}

}  // namespace zefo
