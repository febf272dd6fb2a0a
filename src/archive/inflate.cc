// Deflate decoder. Each code table is a primary table indexed by the next kPrimaryBits
// input bits (every short code filled into all the slots it prefixes) with second-level
// tables for longer codes; this decodes exactly what a code-by-code search would, since
// every table is required to be a complete prefix code.
#include "archive/inflate.h"

#include <algorithm>
#include <array>
#include <cstring>

namespace zefo {
namespace {

using Failure = InflateResult::Failure;

constexpr uint16_t kLengthBase[29] = {3,  4,  5,  6,  7,  8,  9,  10, 11,  13,  15,  17,  19,  23, 27,
                                      31, 35, 43, 51, 59, 67, 83, 99, 115, 131, 163, 195, 227, 258};
constexpr uint8_t kLengthExtra[29] = {0, 0, 0, 0, 0, 0, 0, 0, 1, 1, 1, 1, 2, 2, 2, 2, 3, 3, 3, 3, 4, 4, 4, 4, 5, 5, 5, 5, 0};
constexpr uint32_t kDistanceBase[32] = {1,    2,    3,    4,    5,    7,     9,     13,    17,    25,   33,
                                        49,   65,   97,   129,  193,  257,   385,   513,   769,   1025, 1537,
                                        2049, 3073, 4097, 6145, 8193, 12289, 16385, 24577, 32769, 49153};
constexpr uint8_t kDistanceExtra[32] = {0, 0, 0, 0, 1, 1, 2, 2, 3, 3, 4, 4, 5, 5, 6, 6,
                                        7, 7, 8, 8, 9, 9, 10, 10, 11, 11, 12, 12, 13, 13, 14, 14};
constexpr uint8_t kCodeLengthOrder[19] = {16, 17, 18, 0, 8, 7, 9, 6, 10, 5, 11, 4, 12, 3, 13, 2, 14, 1, 15};

// A table entry: the code length in bits 0-7 (for a link: the second-level index bits),
// the kind in bits 8-15, the symbol (or link target) in bits 16-31.
enum Kind : uint32_t { kSymbol = 0, kLink = 1, kEmpty = 2 };
constexpr int kPrimaryBits = 10;
constexpr size_t kWholeLimit = size_t{64} << 20;

class HuffmanTable {
 public:
  // Builds the canonical code of n symbols; false unless it is a complete code.
  bool Build(const uint8_t* lengths, int n) {
    int count[16] = {0};
    int longest = 0;
    for (int s = 0; s < n; ++s) {
      count[lengths[s]]++;
      longest = std::max<int>(longest, lengths[s]);
    }
    count[0] = 0;
    int left = 1;
    for (int len = 1; len <= longest; ++len) {
      left = left * 2 - count[len];
      if (left < 0) return false;
    }
    if (left != 0 || longest == 0) return false;
    primary_bits_ = std::min(longest, kPrimaryBits);
    sub_bits_ = longest - primary_bits_;
    entries_.assign(size_t{1} << primary_bits_, Entry(kEmpty, 0, 0));
    int next[16];
    next[1] = 0;
    for (int len = 1; len < 15; ++len) next[len + 1] = (next[len] + count[len]) << 1;
    for (int s = 0; s < n; ++s) {
      const int len = lengths[s];
      if (len == 0) continue;
      const uint32_t rev = Reverse(static_cast<uint32_t>(next[len]++), len);
      if (len <= primary_bits_) {
        for (uint32_t i = rev; i < (1u << primary_bits_); i += 1u << len) entries_[i] = Entry(kSymbol, len, s);
        continue;
      }
      const uint32_t low = rev & ((1u << primary_bits_) - 1);
      if (Kind(entries_[low]) != kLink) {
        entries_[low] = Entry(kLink, sub_bits_, static_cast<int>(entries_.size()));
        entries_.resize(entries_.size() + (size_t{1} << sub_bits_), Entry(kEmpty, 0, 0));  // moves the table
      }
      const uint32_t base = entries_[low] >> 16;
      const uint32_t high = rev >> primary_bits_;
      for (uint32_t i = high; i < (1u << sub_bits_); i += 1u << (len - primary_bits_)) {
        entries_[base + i] = Entry(kSymbol, len, s);
      }
    }
    return true;
  }

  // The entry for the next bits (first bit lowest): a symbol with its full code length.
  uint32_t Lookup(uint64_t bits) const {
    uint32_t e = entries_[bits & ((1u << primary_bits_) - 1)];
    if (Kind(e) == kLink) e = entries_[(e >> 16) + ((bits >> primary_bits_) & ((1u << sub_bits_) - 1))];
    return e;
  }
  int longest() const { return primary_bits_ + sub_bits_; }

  static uint32_t Entry(uint32_t kind, int length, int symbol) {
    return static_cast<uint32_t>(length) | kind << 8 | static_cast<uint32_t>(symbol) << 16;
  }
  static uint32_t Kind(uint32_t e) { return (e >> 8) & 0xFF; }
  static int Length(uint32_t e) { return static_cast<int>(e & 0xFF); }
  static int Symbol(uint32_t e) { return static_cast<int>(e >> 16); }

 private:
  static uint32_t Reverse(uint32_t code, int len) {
    uint32_t r = 0;
    for (int i = 0; i < len; ++i, code >>= 1) r = r << 1 | (code & 1);
    return r;
  }
  int primary_bits_ = 0, sub_bits_ = 0;
  std::vector<uint32_t> entries_;
};

class Decoder {
 public:
  Decoder(const uint8_t* in, size_t size, size_t limit, bool deflate64)
      : in_(in), size_(size), limit_(limit), deflate64_(deflate64) {
    // The limit is the size the archive declares, which its reader has bounded: made room for
    // at once, the output is written once. Past kWholeLimit the buffer grows as it fills.
    out_.resize(limit_ <= kWholeLimit ? limit_ : std::min(limit_, std::max<size_t>(size_ * 4, 1 << 16)));
  }

  InflateResult Run() {
    InflateResult r;
    for (;;) {
      uint32_t final_block, type;
      if (!Bits(1, &final_block) || !Bits(2, &type)) return Fail(r, Failure::kInputEnd);
      if (type == 3) {
        r.code = -1;
        break;
      }
      if (type == 0) {
        if (!Stored(&r)) break;
      } else {
        if (type == 1 ? !FixedTables() : !DynamicTables(&r)) {
          if (!r.failed()) r.tree_error = true;
          return r;
        }
        const bool fixed = type == 1;
        if (!Codes(fixed ? fixed_literal_ : literal_, fixed ? fixed_distance_ : distance_, &r)) return r;
      }
      if (final_block) break;
    }
    return r;
  }

  // The bytes written, once Run is done.
  Bytes& output() {
    out_.resize(n_);
    return out_;
  }

 private:
  // Room for k more output bytes (the caller has checked them against the limit). The buffer
  // grows by doubling, so that its filling costs once per byte, not once per match.
  uint8_t* Room(size_t k) {
    if (out_.size() - n_ < k) out_.resize(std::max({n_ + k, out_.size() * 2, size_t{1} << 16}));
    return out_.data() + n_;
  }

  static InflateResult Fail(InflateResult r, Failure f) {
    r.failure = f;
    return r;
  }

  void Refill() {
    if (pos_ + 8 <= size_) {
      uint64_t w;
      std::memcpy(&w, in_ + pos_, 8);
      bits_ |= w << count_;
      pos_ += (63 - count_) >> 3;
      count_ |= 56;
      return;
    }
    while (count_ <= 56 && pos_ < size_) {
      bits_ |= static_cast<uint64_t>(in_[pos_++]) << count_;
      count_ += 8;
    }
  }

  // n bits (n up to 16), first bit lowest; false past the end of the input.
  bool Bits(int n, uint32_t* v) {
    if (count_ < n) {
      Refill();
      if (count_ < n) return false;
    }
    *v = static_cast<uint32_t>(bits_ & ((uint64_t{1} << n) - 1));
    bits_ >>= n;
    count_ -= n;
    return true;
  }

  // The next symbol of a table; -1 when its code needs bits past the end of the input.
  int Decode(const HuffmanTable& t) {
    if (count_ < t.longest()) Refill();
    const uint32_t e = t.Lookup(bits_);
    const int len = HuffmanTable::Length(e);
    if (len > count_) return -1;
    bits_ >>= len;
    count_ -= len;
    return HuffmanTable::Symbol(e);
  }

  bool Stored(InflateResult* r) {
    // Whole bytes still in the bit buffer go back to the input.
    const int drop = count_ & 7;
    bits_ >>= drop;
    count_ -= drop;
    pos_ -= static_cast<size_t>(count_ >> 3);
    bits_ = 0;
    count_ = 0;
    if (size_ - pos_ < 4) {
      r->code = -1;
      return false;
    }
    const uint32_t len = in_[pos_] | in_[pos_ + 1] << 8;
    const uint32_t nlen = in_[pos_ + 2] | in_[pos_ + 3] << 8;
    pos_ += 4;
    if (len != (~nlen & 0xFFFF)) r->code = -2;
    if (size_ - pos_ < len || limit_ - n_ < len) {
      r->code = -1;
      return false;
    }
    if (len) std::memcpy(Room(len), in_ + pos_, len);
    n_ += len;
    pos_ += len;
    return true;
  }

  bool FixedTables() {
    // Built once per decoder, at its first fixed block: a stream of many tiny fixed blocks
    // costs no more than one. No state is shared between threads.
    if (fixed_ready_) return true;
    uint8_t lengths[288 + 32];
    std::fill(lengths, lengths + 144, 8);
    std::fill(lengths + 144, lengths + 256, 9);
    std::fill(lengths + 256, lengths + 280, 7);
    std::fill(lengths + 280, lengths + 288, 8);
    std::fill(lengths + 288, lengths + 320, 5);
    fixed_ready_ = fixed_literal_.Build(lengths, 288) && fixed_distance_.Build(lengths + 288, 32);
    return fixed_ready_;
  }

  bool DynamicTables(InflateResult* r) {
    uint32_t hlit, hdist, hclen;
    if (!Bits(5, &hlit) || !Bits(5, &hdist) || !Bits(4, &hclen)) {
      r->failure = Failure::kInputEnd;
      return false;
    }
    uint8_t cl[19] = {0};
    for (uint32_t i = 0; i < hclen + 4; ++i) {
      uint32_t v;
      if (!Bits(3, &v)) {
        r->failure = Failure::kInputEnd;
        return false;
      }
      cl[kCodeLengthOrder[i]] = static_cast<uint8_t>(v);
    }
    HuffmanTable code_lengths;
    if (!code_lengths.Build(cl, 19)) return false;
    const uint32_t total = hlit + hdist + 258;
    uint8_t lengths[288 + 32] = {0};
    for (uint32_t i = 0; i < total;) {
      const int sym = Decode(code_lengths);
      if (sym < 0) {
        r->failure = Failure::kInputEnd;
        return false;
      }
      if (sym < 16) {
        lengths[i++] = static_cast<uint8_t>(sym);
        continue;
      }
      uint32_t extra, repeat;
      uint8_t value = 0;
      if (sym == 16) {
        if (i == 0) return false;
        value = lengths[i - 1];
        if (!Bits(2, &extra)) { r->failure = Failure::kInputEnd; return false; }
        repeat = 3 + extra;
      } else if (sym == 17) {
        if (!Bits(3, &extra)) { r->failure = Failure::kInputEnd; return false; }
        repeat = 3 + extra;
      } else {
        if (!Bits(7, &extra)) { r->failure = Failure::kInputEnd; return false; }
        repeat = 11 + extra;
      }
      if (i + repeat > total) return false;
      std::fill(lengths + i, lengths + i + repeat, value);
      i += repeat;
    }
    return literal_.Build(lengths, static_cast<int>(hlit + 257)) &&
           distance_.Build(lengths + hlit + 257, static_cast<int>(hdist + 1));
  }

  bool Codes(const HuffmanTable& literal, const HuffmanTable& distance, InflateResult* r) {
    for (;;) {
      const int sym = Decode(literal);
      if (sym < 0) return Stop(r, Failure::kInputEnd);
      if (sym < 256) {
        if (n_ >= limit_) return Stop(r, Failure::kOutputFull);
        *Room(1) = static_cast<uint8_t>(sym);
        ++n_;
        continue;
      }
      if (sym == 256) return true;
      if (sym > 285) return Stop(r, Failure::kBadSymbol);
      uint32_t extra, length;
      if (deflate64_ && sym == 285) {
        if (!Bits(16, &extra)) return Stop(r, Failure::kInputEnd);
        length = 3 + extra;
      } else {
        if (!Bits(kLengthExtra[sym - 257], &extra)) return Stop(r, Failure::kInputEnd);
        length = kLengthBase[sym - 257] + extra;
      }
      const int dsym = Decode(distance);
      if (dsym < 0) return Stop(r, Failure::kInputEnd);
      if (!Bits(kDistanceExtra[dsym], &extra)) return Stop(r, Failure::kInputEnd);
      const size_t distance = kDistanceBase[dsym] + extra;
      if (distance > n_) return Stop(r, Failure::kDistanceFar);
      if (limit_ - n_ < length) return Stop(r, Failure::kOutputFull);
      uint8_t* dst = Room(length);
      const uint8_t* src = dst - distance;
      n_ += length;
      if (distance >= length) {
        std::memcpy(dst, src, length);
      } else if (distance == 1) {
        std::memset(dst, *src, length);  // a run of one byte
      } else {
        // Overlapping: the output repeats with the period `distance`. Copying from src, the
        // bytes there to copy grow with each copy (done stays a multiple of the period), and
        // no copy overlaps itself.
        size_t done = 0;
        while (done < length) {
          const size_t k = std::min(distance + done, length - done);
          std::memcpy(dst + done, src, k);
          done += k;
        }
      }
    }
  }

  static bool Stop(InflateResult* r, Failure f) {
    r->failure = f;
    return false;
  }

  const uint8_t* in_;
  size_t size_, pos_ = 0;
  uint64_t bits_ = 0;
  int count_ = 0;
  const size_t limit_;
  const bool deflate64_;
  Bytes out_;      // its first n_ bytes are the output
  size_t n_ = 0;
  HuffmanTable literal_, distance_;              // of the last dynamic block
  HuffmanTable fixed_literal_, fixed_distance_;  // the fixed code, once built
  bool fixed_ready_ = false;
};

}  // namespace

InflateResult Inflate(Bytes& buffer, int32_t last_index, bool deflate64, MessageSink* messages) {
  const size_t limit = last_index < 0 ? 0 : static_cast<size_t>(last_index) + 1;
  Decoder d(buffer.data(), buffer.size(), limit, deflate64);
  InflateResult r = d.Run();
  if (r.tree_error) {
    if (messages) messages->Notify(kTreeCreationMessage);
    return r;
  }
  buffer.swap(d.output());
  return r;
}

}  // namespace zefo
