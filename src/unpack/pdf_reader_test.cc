/*
 * Tests the PDF stream decoders and the document reader. ApplyFilters is run on each filter alone,
 * on a chain of two, with a PNG predictor and against an output limit. ReadPdf is fed small
 * hand-built documents through a callback that collects every stream it hands out. Two helpers
 * build inputs: Zlib compresses with zlib's default settings, and Unhex turns pairs of hex digits
 * into bytes.
 */
#include "unpack/pdf_reader.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <vector>

namespace zefo {
namespace {

std::string Zlib(const std::string& data) {
  // compressBound is the most compress can need, so the buffer is allocated once. It is then
  // shrunk to the size compress writes back through size.
  uLongf size = compressBound(data.size());
  std::string out(size, '\0');
  compress(reinterpret_cast<Bytef*>(out.data()), &size, reinterpret_cast<const Bytef*>(data.data()), data.size());
  out.resize(size);
  return out;
}

std::string Unhex(const std::string& hex) {
  std::string out;
  // Reads two digits per step; a lone final digit fails the i + 1 < size test and is dropped.
  for (size_t i = 0; i + 1 < hex.size(); i += 2) out.push_back(static_cast<char>(std::stoi(hex.substr(i, 2), nullptr, 16)));
  return out;
}

TEST(PdfFiltersTest, EachFilterDecodes) {
  // In the hex case whitespace is skipped, and the odd final digit 6 before '>' is completed by a
  // zero, giving 0x60 '`'. In the run-length case 0x02 copies the next three bytes, 0xFD (253)
  // repeats 'x' 257 − 253 = 4 times, and 0x80 ends the data. In ASCII85, 'z' stands for four zero
  // bytes.
  struct Case {
    const char* filter;
    std::string in, want;
  } cases[] = {
      {"FlateDecode", Zlib("flate text"), "flate text"},
      {"ASCIIHexDecode", "48 65 6c6C6\n>", "Hell`"},
      {"ASCII85Decode", "87cURD_*#TDfTZ)+TMKB!!~>", std::string("Hello, world!\0\0\0\0", 17)},
      {"A85", "z~>", std::string(4, '\0')},
      // The PDF reference's example: "-----A---B".
      {"LZWDecode", Unhex("800B6050220C0C8501"), "-----A---B"},
      {"RunLengthDecode", std::string("\x02" "abc" "\xFD" "x" "\x80", 7), "abcxxxx"},
  };
  for (const Case& c : cases) {
    PdfFilter f;
    f.name = c.filter;
    std::string out;
    // Each case runs one filter under a 1000-byte limit, far above every expected output, so each
    // must decode whole.
    EXPECT_EQ(ApplyFilters({f}, c.in, 1000, &out), PdfDecoded::kWhole) << c.filter;
    EXPECT_EQ(out, c.want) << c.filter;
  }
}

TEST(PdfFiltersTest, ChainsPredictorsAndLimits) {
  PdfFilter hex, flate;
  hex.name = "AHx";
  flate.name = "Fl";
  std::string hexed;
  // Hex-encodes the zlib bytes by hand, so the chain must undo hex first and Flate second, in the
  // listed order.
  for (unsigned char c : Zlib("chained")) {
    static const char* digits = "0123456789abcdef";
    hexed += digits[c >> 4];
    hexed += digits[c & 15];
  }
  std::string out;
  EXPECT_EQ(ApplyFilters({hex, flate}, hexed + ">", 1000, &out), PdfDecoded::kWhole);
  EXPECT_EQ(out, "chained");
  // PNG "Up" rows of three columns.
  PdfFilter png;
  png.name = "FlateDecode";
  // Predictor 12 with 3 columns reads rows of a tag byte plus 3 bytes. Row one (tag 2, Up) adds a
  // zero row above and gives 1 2 3. Row two adds 1 1 1 to that and gives 2 3 4. The tags do not
  // appear in the output.
  png.predictor = 12;
  png.columns = 3;
  out.clear();
  EXPECT_EQ(ApplyFilters({png}, Zlib(std::string("\x02\x01\x02\x03\x02\x01\x01\x01", 8)), 1000, &out),
            PdfDecoded::kWhole);
  EXPECT_EQ(out, std::string("\x01\x02\x03\x02\x03\x04", 6));
  // Output beyond the limit is not written; an unknown filter is said.
  out.clear();
  // 5000 decoded bytes against a limit of 100: kCut reports the stop, and at most 100 bytes were
  // written.
  EXPECT_EQ(ApplyFilters({flate}, Zlib(std::string(5000, 'a')), 100, &out), PdfDecoded::kCut);
  EXPECT_LE(out.size(), 100u);
  // A literal run cut short keeps within the limit too.
  PdfFilter rl;
  rl.name = "RunLengthDecode";
  out.clear();
  // Length byte 0x7F asks for a literal run of 128 bytes, but only 120 follow and the limit is
  // 100. The result is not kWhole, and what was written is a prefix of the run.
  EXPECT_NE(ApplyFilters({rl}, "\x7F" + std::string(120, 'r'), 100, &out), PdfDecoded::kWhole);
  EXPECT_LE(out.size(), 100u);
  EXPECT_EQ(out, std::string(out.size(), 'r'));
  PdfFilter odd;
  odd.name = "NoSuchDecode";
  EXPECT_EQ(ApplyFilters({odd}, "x", 100, &out), PdfDecoded::kUnsupported);
  // Damaged input ends without reading past it.
  for (const std::string& bad : {Zlib("some text").substr(0, 6), std::string("\x80\x0B", 2)}) {
    out.clear();
    PdfFilter lzw;
    lzw.name = "LZWDecode";
    // A zlib stream with default settings begins with 0x78, which picks Flate for the first input
    // and LZW for the second.
    EXPECT_NE(ApplyFilters({bad[0] == '\x78' ? flate : lzw}, bad, 100, &out), PdfDecoded::kWhole);
  }
}

std::vector<PdfStream> Streams(const std::string& pdf, PdfOutcome* outcome) {
  std::vector<PdfStream> got;
  *outcome = ReadPdf(pdf, 1 << 20, [&got](const PdfStream& s) {
    got.push_back(s);
    return true;
  });
  return got;
}

TEST(PdfReaderTest, StreamsEmbeddedFilesAndObjectStreams) {
  const std::string data = Zlib("embedded payload");
  // The object stream's header pair "20 0" takes five characters, so object 20 starts at /First 5.
  // Its Filespec names the file with escaped backslashes and points its embedded file at object 5.
  const std::string objects = "20 0 << /Type /Filespec /F (inner\\\\dir\\\\payload.exe) /EF << /F 5 0 R >> >>";
  const std::string pdf =
      "%PDF-1.5\n"
      "1 0 obj << /Type /Catalog >> endobj\n"
      "4 0 obj 17 endobj\n"
      "5 0 obj << /Type /EmbeddedFile /Length " + std::to_string(data.size()) + " /Filter /FlateDecode >>\nstream\n" +
      data + "\nendstream endobj\n"
      "6 0 obj << /Type /ObjStm /N 1 /First 5 /Length " + std::to_string(objects.size()) + " >>\nstream\n" + objects +
      "\nendstream\nendobj\n"
      "7 0 obj << /Length 4 0 R >>\nstream\r\nseventeen bytes!!\r\nendstream\nendobj\n"
      "8 0 obj << /Length 999 >>\nstream\nwrong length\nendstream\nendobj\n"
      "trailer << /Root 1 0 R >>\n%%EOF\n";
  PdfOutcome out;
  const std::vector<PdfStream> got = Streams(pdf, &out);
  EXPECT_FALSE(out.encrypted);
  EXPECT_FALSE(out.damaged);
  // The first stream is object 5, named after the last part of the Filespec path. The third is
  // object 7, read through its indirect Length (object 4 holds 17). The fourth is object 8, whose
  // bytes come out even though its Length of 999 overruns the file.
  ASSERT_EQ(got.size(), 4u);
  EXPECT_EQ(got[0].number, 5);
  EXPECT_EQ(got[0].name, "payload.exe");
  EXPECT_EQ(got[0].bytes, "embedded payload");
  EXPECT_EQ(got[2].bytes, "seventeen bytes!!");
  EXPECT_EQ(got[3].bytes, "wrong length");
}

TEST(PdfReaderTest, RecognisedAfterTextButNotInsideAnotherKind) {
  EXPECT_TRUE(LooksLikePdf("%PDF-1.7\n"));
  EXPECT_TRUE(LooksLikePdf("junk text\r\n%PDF-1.4\n"));
  // The %PDF marker follows a ZIP local header signature, so the head belongs to another kind.
  EXPECT_FALSE(LooksLikePdf(std::string("PK\x03\x04\x14\0\0\0a.pdf%PDF-1.4", 18)));
}

TEST(PdfReaderTest, EncryptedTrailerIsSaidAndNothingDecoded) {
  const std::string pdf =
      "%PDF-1.4\n1 0 obj << /Length 3 >>\nstream\nabc\nendstream endobj\n"
      "trailer << /Root 1 0 R /Encrypt 9 0 R >>\n";
  PdfOutcome out;
  // With /Encrypt in the trailer, no stream is handed out, not even the plain one in object 1.
  EXPECT_TRUE(Streams(pdf, &out).empty());
  EXPECT_TRUE(out.encrypted);
}

TEST(PdfReaderTest, BrokenDocumentsEndWithoutReadingPastThem) {
  // Length 3, but only two bytes follow "stream", with no endstream or endobj.
  const std::string pdf = "%PDF-1.4\n1 0 obj << /Length 3 /Filter [/AHx /Fl] >>\nstream\n41";
  PdfOutcome out;
  Streams(pdf, &out);
  EXPECT_TRUE(out.damaged);
  // Values nested far deeper than the parser goes.
  std::string deep = "%PDF-1.4\n1 0 obj " + std::string(100000, '[') + " endobj\n";
  Streams(deep, &out);
  size_t pos = 0;
  ParsePdfValue(std::string(100000, '<') , &pos);
}

}  // namespace
}  // namespace zefo
