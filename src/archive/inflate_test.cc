/*
 * Tests Inflate, which decodes a raw Deflate stream in place in the buffer it is given. Output is
 * bounded by a last index, and a flag switches between plain Deflate and Deflate64 rules. Streams
 * come from zlib through RawDeflate, or are written bit by bit with BitWriter so that rare block
 * layouts, Deflate64 codes and damaged input can be built exactly. RecordingSink collects each
 * message text the decoder shows. Results are read from the code, failure, failed() and tree_error
 * of InflateResult.
 */
#include "archive/inflate.h"

#include <gtest/gtest.h>
#include <zlib.h>

#include <random>

namespace zefo {
namespace {

// Keeps the text of each message and answers OK to every one.
class RecordingSink : public MessageSink {
 public:
  MessageAnswer Show(const std::string& text, const std::string&, MessageIcon, MessageButtons) override {
    texts.push_back(text);
    return MessageAnswer::kOk;
  }
  std::vector<std::string> texts;
};

// Writes a Deflate bit stream: plain values first bit lowest, Huffman codes first bit highest.
class BitWriter {
 public:
  // Writes the low n bits of v lowest first, as Deflate packs header fields and extra bits; Put(5,
  // 3) emits 1, 0, 1.
  void Put(uint32_t v, int n) {
    for (int i = 0; i < n; ++i) Bit((v >> i) & 1);
  }
  // Writes a Huffman code of len bits from its top bit down; Code(0x91, 8) starts with bit 1.
  void Code(uint32_t code, int len) {
    for (int i = len - 1; i >= 0; --i) Bit((code >> i) & 1);
  }
  // A fixed-code literal/length symbol.
  void Fixed(int sym) {
    // The fixed literal/length code of Deflate: 0 to 143 are 8 bits from 0x30, 144 to 255 are 9
    // bits from 0x190, 256 to 279 are 7 bits from 0 and 280 to 287 are 8 bits from 0xC0. So 'a'
    // (97) is 0x91 in 8 bits and the end symbol 256 is seven zero bits.
    if (sym < 144) Code(0x30 + sym, 8);
    else if (sym < 256) Code(0x190 + sym - 144, 9);
    else if (sym < 280) Code(sym - 256, 7);
    else Code(0xC0 + sym - 280, 8);
  }
  // Pads with zero bits to the next byte, where a stored block's LEN must start.
  void Align() {
    while (n_ % 8) Bit(0);
  }
  void Byte(uint8_t b) { Put(b, 8); }
  Bytes bytes() const { return out_; }

 private:
  // A fresh zero byte starts whenever the count is a multiple of 8, then bit n_ % 8 of the last
  // byte is set; the tenth bit lands in bit 1 of the second byte.
  void Bit(int b) {
    if (n_ % 8 == 0) out_.push_back(0);
    out_.back() |= static_cast<uint8_t>(b << (n_ % 8));
    ++n_;
  }
  Bytes out_;
  // Bits written so far, padding included.
  size_t n_ = 0;
};

// zlib's raw Deflate of data; flush Z_SYNC_FLUSH leaves the blocks non-final, ending on a byte.
Bytes RawDeflate(const Bytes& data, int level, int flush = Z_FINISH) {
  // Window bits of -15 make zlib write raw Deflate without header or checksum; the buffer has
  // slack over deflateBound so one deflate call finishes, then is cut to total_out.
  z_stream z{};
  deflateInit2(&z, level, Z_DEFLATED, -15, 9, Z_DEFAULT_STRATEGY);
  Bytes out(deflateBound(&z, data.size()) + 64);
  z.next_in = const_cast<Bytef*>(data.data());
  z.avail_in = static_cast<uInt>(data.size());
  z.next_out = out.data();
  z.avail_out = static_cast<uInt>(out.size());
  deflate(&z, flush);
  out.resize(z.total_out);
  deflateEnd(&z);
  return out;
}

// Repeated words, random bytes and runs of three byte values, each at levels 0 (stored), 1, 6 and
// 9; the last index is size - 1, so the output must fill exactly that many bytes, with no message.
TEST(InflateTest, DecodesWhatZlibWrites) {
  std::mt19937 rng(5);
  Bytes text, noise(70000), runs;
  while (text.size() < 200000) {
    static const char* words[] = {"virus ", "scan ", "the ", "quarantine ", "zefo "};
    const char* w = words[rng() % 5];
    text.insert(text.end(), w, w + strlen(w));
  }
  for (auto& b : noise) b = static_cast<uint8_t>(rng());
  // 5000 runs of 0 to 299 equal bytes give many copies at short distances.
  for (int i = 0; i < 5000; ++i) runs.insert(runs.end(), rng() % 300, static_cast<uint8_t>(rng() % 3));
  for (const Bytes* data : {&text, &noise, &runs}) {
    for (int level : {0, 1, 6, 9}) {
      Bytes buf = RawDeflate(*data, level);
      RecordingSink sink;
      // Inflate replaces buf with the decoded bytes, so buf itself is compared with the input.
      InflateResult r = Inflate(buf, static_cast<int32_t>(data->size()) - 1, false, &sink);
      EXPECT_EQ(r.code, 0);
      EXPECT_FALSE(r.failed());
      EXPECT_EQ(buf, *data) << level;
      EXPECT_TRUE(sink.texts.empty());
    }
  }
}

// Stored-block edge cases that end decoding with a nonzero code yet are not failures; the buffer
// must then hold out. An NLEN that does not match still copies the data with code -2, while
// overruns of input or output, a cut header and block type 3 give -1 and empty output.
TEST(InflateTest, StoredBlocks) {
  struct Case {
    const char* what;
    Bytes stream;
    int32_t last_index;
    int16_t code;
    const char* out;
  } cases[] = {
      {"empty stored block", {0x01, 0x00, 0x00, 0xFF, 0xFF}, -1, 0, ""},
      {"wrong NLEN is copied", {0x01, 0x03, 0x00, 0x00, 0x00, 'a', 'b', 'c'}, 2, -2, "abc"},
      {"past the input", {0x01, 0x05, 0x00, 0xFA, 0xFF, 'a'}, 9, -1, ""},
      {"past the output", {0x01, 0x03, 0x00, 0xFC, 0xFF, 'a', 'b', 'c'}, 1, -1, ""},
      {"header cut short", {0x01, 0x03, 0x00}, 9, -1, ""},
      {"type 3", {0x07}, 9, -1, ""},
  };
  // For "past the output", 3 bytes are announced but last index 1 leaves room for 2, so code -1
  // and nothing is kept.
  for (Case& c : cases) {
    RecordingSink sink;
    InflateResult r = Inflate(c.stream, c.last_index, false, &sink);
    EXPECT_EQ(r.code, c.code) << c.what;
    EXPECT_FALSE(r.failed()) << c.what;
    EXPECT_EQ(std::string(c.stream.begin(), c.stream.end()), c.out) << c.what;
  }
}

// A fixed block: 'a', then a length symbol (with extra bits) at distance 1, then the end.
Bytes RepeatA(int length_symbol, uint32_t extra, int extra_bits) {
  // A final fixed block with literal 'a' and one copy at distance 1 (distance code 0 in 5 bits),
  // so the output is 'a' followed by as many 'a's as the length decodes to.
  BitWriter w;
  w.Put(1, 1);
  w.Put(1, 2);
  w.Fixed('a');
  w.Fixed(length_symbol);
  w.Put(extra, extra_bits);
  w.Code(0, 5);
  w.Fixed(256);
  return w.bytes();
}

// Symbol 285 differs by mode: with Deflate64 it reads 16 extra bits over a base of 3, so 1000
// copies 1003 bytes; in plain Deflate it has no extra bits and means 258.
TEST(InflateTest, Deflate64LengthCode) {
  Bytes b = RepeatA(285, 1000, 16);
  EXPECT_FALSE(Inflate(b, 5000, true, nullptr).failed());
  EXPECT_EQ(b.size(), 1u + 1003u);
  b = RepeatA(285, 0, 0);
  EXPECT_FALSE(Inflate(b, 5000, false, nullptr).failed());
  EXPECT_EQ(b.size(), 1u + 258u);
  // Code 284 with 31 in its extra bits is 258 in both modes.
  b = RepeatA(284, 31, 5);
  EXPECT_FALSE(Inflate(b, 5000, true, nullptr).failed());
  EXPECT_EQ(b.size(), 1u + 258u);
}

TEST(InflateTest, ManyFixedBlocksBetweenDynamicOnes) {
  // Thousands of tiny fixed blocks between two runs of zlib's (dynamic) blocks: each block
  // decodes with its own code.
  std::string text;
  for (int i = 0; i < 400; ++i) text += "the scan of folder " + std::to_string(i * 7919 % 1000) + "; ";
  const Bytes text_bytes(text.begin(), text.end());
  // Z_SYNC_FLUSH ends zlib's output on a byte with a non-final block, so BitWriter bits can follow
  // directly.
  Bytes stream = RawDeflate(text_bytes, 9, Z_SYNC_FLUSH);
  BitWriter w;
  std::string fixed;
  // 20000 non-final fixed blocks, each 1000th carrying one letter, 'a' at i = 0 up to 't' at i =
  // 19000, the string kept in fixed.
  for (int i = 0; i < 20000; ++i) {
    w.Put(0, 1);  // not final
    w.Put(1, 2);  // fixed
    if (i % 1000 == 0) {
      w.Fixed('a' + i / 1000);
      fixed += static_cast<char>('a' + i / 1000);
    }
    w.Fixed(256);
  }
  w.Put(0, 1);  // an empty stored block: the next block starts on a byte
  w.Put(0, 2);
  w.Align();
  for (uint8_t b : {0x00, 0x00, 0xFF, 0xFF}) w.Byte(b);
  // The second zlib run needs to start on a byte, which the stored block at the end of middle
  // ensures.
  const Bytes middle = w.bytes(), again = RawDeflate(text_bytes, 9, Z_SYNC_FLUSH);
  stream.insert(stream.end(), middle.begin(), middle.end());
  stream.insert(stream.end(), again.begin(), again.end());
  BitWriter end;
  end.Put(1, 1);
  end.Put(1, 2);
  end.Fixed('!');
  end.Fixed(256);
  const Bytes last = end.bytes();
  stream.insert(stream.end(), last.begin(), last.end());
  ASSERT_FALSE(Inflate(stream, 100000, false, nullptr).failed());
  EXPECT_EQ(std::string(stream.begin(), stream.end()), text + fixed + text + "!");
}

// A 40000-byte stored block puts more than 32 KiB behind the copy. Distance code 31 (base 49153,
// 14 extra bits) plus 100 gives 49253, past the 40000 bytes written, so kDistanceFar; code 30
// (base 32769) plus 5 gives 32774, inside, and is accepted with and without Deflate64.
TEST(InflateTest, DistancesBeyond32KiBInBothModes) {
  Bytes prefix(40000);
  for (size_t i = 0; i < prefix.size(); ++i) prefix[i] = static_cast<uint8_t>(i * 7);
  for (bool d64 : {false, true}) {
    BitWriter w;
    w.Put(0, 1);
    w.Put(0, 2);
    w.Align();
    w.Put(40000, 16);
    // NLEN is the ones' complement of LEN in 16 bits.
    w.Put(~40000u & 0xFFFF, 16);
    for (uint8_t c : prefix) w.Byte(c);
    w.Put(1, 1);
    w.Put(1, 2);
    w.Fixed(257);     // length 3
    w.Code(31, 5);    // distance 49153 + 14 bits
    w.Put(100, 14);   // distance 49253: too far
    w.Fixed(256);
    Bytes far = w.bytes();
    EXPECT_EQ(Inflate(far, 50000, d64, nullptr).failure, InflateResult::Failure::kDistanceFar);

    BitWriter ok;
    ok.Put(0, 1);
    ok.Put(0, 2);
    ok.Align();
    ok.Put(40000, 16);
    ok.Put(~40000u & 0xFFFF, 16);
    for (uint8_t c : prefix) ok.Byte(c);
    ok.Put(1, 1);
    ok.Put(1, 2);
    ok.Fixed(257);
    ok.Code(30, 5);   // distance 32769 + 14 bits
    ok.Put(5, 14);    // 32774
    ok.Fixed(256);
    Bytes b = ok.bytes();
    ASSERT_FALSE(Inflate(b, 50000, d64, nullptr).failed());
    ASSERT_EQ(b.size(), 40003u);
    // The 3 copied bytes start 32774 back, at 40000 - 32774 = 7226.
    for (int i = 0; i < 3; ++i) EXPECT_EQ(b[40000 + i], prefix[40000 - 32774 + i]);
  }
}

// A dynamic block holding 'a' and the end code (1 bit each) and `dist_codes` distance codes
// of length 1.
Bytes DynamicBlock(int dist_codes) {
  BitWriter w;
  w.Put(1, 1);
  // Block type 2, dynamic, in a final block.
  w.Put(2, 2);
  w.Put(0, 5);               // HLIT: 257
  w.Put(dist_codes - 1, 5);  // HDIST
  w.Put(14, 4);              // 18 code-length code lengths
  // In the order 16 17 18 0 8 7 9 6 10 5 11 4 12 3 13 2 14 1: 18 -> 1, 0 -> 2, 1 -> 2.
  const int order_lengths[18] = {0, 0, 1, 2, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 0, 2};
  // Each code-length code length takes 3 bits; lengths 1, 2, 2 give canonical codes 0 for 18, 10
  // for 0 and 11 for 1, so Code(0, 1) opens a zero run and Code(3, 2) sets a length of 1.
  for (int l : order_lengths) w.Put(l, 3);
  auto zeros = [&](int n) {  // runs of zeros with symbol 18 (code 0)
    while (n > 0) {
      int k = std::min(n, 138);
      w.Code(0, 1);
      // Symbol 18 repeats zero 11 to 138 times, k - 11 in 7 extra bits; 158 zeros go out as 138
      // then 20.
      w.Put(k - 11, 7);
      n -= k;
    }
  };
  // Literals 0 to 96 get no code so 'a' (97) comes next; the 158 zeros after it cover 98 to 255,
  // leaving 256.
  zeros(97);
  w.Code(3, 2);  // 'a': length 1
  zeros(158);
  w.Code(3, 2);  // end of block: length 1
  for (int i = 0; i < dist_codes; ++i) w.Code(3, 2);
  // Two literal/length codes of length 1: 'a' is 0 and 256 is 1.
  w.Code(0, 1);  // 'a'
  w.Code(1, 1);  // end
  return w.bytes();
}

// Two distance codes of length 1 form a complete code, one alone does not; that case must give
// tree_error with code 0 and no failure, leave the input untouched and show one message.
TEST(InflateTest, IncompleteCodesAreTreeErrors) {
  Bytes good = DynamicBlock(2);
  ASSERT_FALSE(Inflate(good, 10, false, nullptr).failed());
  EXPECT_EQ(good, Bytes{'a'});

  Bytes single = DynamicBlock(1);
  const Bytes given = single;
  RecordingSink sink;
  InflateResult r = Inflate(single, 10, false, &sink);
  EXPECT_TRUE(r.tree_error);
  EXPECT_EQ(r.code, 0);
  EXPECT_FALSE(r.failed());
  EXPECT_EQ(single, given);
  EXPECT_EQ(sink.texts, std::vector<std::string>{"Error in tree creation (Static)"});
}

// Each damaged stream must give its own Failure: 50000 bytes against last index 999, half the
// input, no input, a distance-1 copy before any byte, and fixed symbol 286, which Deflate never
// uses.
TEST(InflateTest, FailuresReportedToTheCaller) {
  using F = InflateResult::Failure;
  Bytes text(50000);
  // Letters repeat every 8 bytes and shift by 0, 1 or 2 every 997 bytes, so the data compresses
  // with varied matches.
  for (size_t i = 0; i < text.size(); ++i) text[i] = static_cast<uint8_t>("abcdefgh"[i % 8] + i / 997 % 3);
  Bytes deflated = RawDeflate(text, 6);

  Bytes small = deflated;
  EXPECT_EQ(Inflate(small, 999, false, nullptr).failure, F::kOutputFull);  // more than announced
  Bytes cut(deflated.begin(), deflated.begin() + static_cast<ptrdiff_t>(deflated.size() / 2));
  EXPECT_EQ(Inflate(cut, 49999, false, nullptr).failure, F::kInputEnd);
  Bytes nothing;
  EXPECT_EQ(Inflate(nothing, 10, false, nullptr).failure, F::kInputEnd);
  BitWriter w;  // a copy with nothing before it
  w.Put(1, 1);
  w.Put(1, 2);
  w.Fixed(257);
  w.Code(0, 5);
  w.Fixed(256);
  Bytes far = w.bytes();
  EXPECT_EQ(Inflate(far, 10, false, nullptr).failure, F::kDistanceFar);
  BitWriter bad;
  bad.Put(1, 1);
  bad.Put(1, 2);
  bad.Fixed(286);
  bad.Fixed(256);
  Bytes symbol = bad.bytes();
  EXPECT_EQ(Inflate(symbol, 10, false, nullptr).failure, F::kBadSymbol);
}

}  // namespace
}  // namespace zefo
