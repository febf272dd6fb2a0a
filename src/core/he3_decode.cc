// HE3 decoder. Every length is checked before it is read; nothing is allocated from what
// the header claims beyond what the coded bits can produce. Decoding walks the code tree
// one bit at a time in meaning, and uses a table of the tree's first kTableBits levels to
// take whole codes at once wherever enough input remains.
#include <array>
#include <algorithm>
#include <cstring>
#include <memory>

#include "core/he3.h"
#include "core/he3_format.h"

namespace zefo {
namespace {

constexpr int kTableBits = 11;

struct TreeNode {
  int16_t child[2] = {-1, -1};
  int16_t value = -1;
};

// One table slot for the next kTableBits input bits (first bit in the lowest bit):
// a value reached after `bits` bits, a node still inside the tree after kTableBits bits,
// or a bit that leads to a missing child.
struct Slot {
  enum Kind : uint8_t { kValue, kInner, kMissing } kind;
  uint8_t bits;
  int16_t target;  // the value, or the node
};

He3Status Reject(const char* source, const char* message) {
  return He3Status{He3Status::Result::kRejected, source, message};
}

He3Status Truncated() { return Reject(kHe3IdSource, "The data is corrupt (the container ends inside its code table)"); }

class BitReader {
 public:
  BitReader(const uint8_t* data, size_t size) : data_(data), size_(size) {}
  size_t bit_size() const { return size_ * 8; }
  bool Bit(uint64_t pos) const { return (data_[pos >> 3] >> (pos & 7)) & 1; }
  // The 64 bits from pos on, when 8 whole bytes follow pos's byte boundary.
  bool Peek(uint64_t pos, uint64_t* bits) const {
    size_t byte = pos >> 3;
    if (byte + 8 > size_) return false;
    uint64_t v;
    std::memcpy(&v, data_ + byte, 8);
    *bits = v >> (pos & 7);
    return true;
  }

 private:
  const uint8_t* data_;
  size_t size_;
};

class Decoder {
 public:
  // Builds the tree from the code lengths and code bits; false for a tree over 512 nodes.
  bool AddCode(int value, const BitReader& in, uint64_t first_bit, int length) {
    int node = 0;
    for (int i = 0; i < length; ++i) {
      int b = in.Bit(first_bit + i);
      if (nodes_[node].child[b] < 0) {
        if (count_ >= kHe3MaxNodes) return false;
        nodes_[node].child[b] = static_cast<int16_t>(count_++);
      }
      node = nodes_[node].child[b];
    }
    nodes_[node].value = static_cast<int16_t>(value);
    return true;
  }

  void BuildTable() {
    for (uint32_t index = 0; index < (1u << kTableBits); ++index) {
      int node = 0;
      Slot slot{Slot::kInner, kTableBits, 0};
      for (int i = 0; i < kTableBits; ++i) {
        node = nodes_[node].child[(index >> i) & 1];
        if (node < 0) {
          slot = Slot{Slot::kMissing, static_cast<uint8_t>(i + 1), 0};
          break;
        }
        if (nodes_[node].value >= 0) {
          slot = Slot{Slot::kValue, static_cast<uint8_t>(i + 1), nodes_[node].value};
          break;
        }
      }
      if (slot.kind == Slot::kInner) slot.target = static_cast<int16_t>(node);
      table_[index] = slot;
    }
  }

  // Emits up to `want` bytes from the coded bits. False when a bit leads to a missing child.
  bool Run(const BitReader& in, uint64_t want, Bytes* out) {
    const uint64_t end = in.bit_size();
    uint64_t pos = 0;
    int node = 0;
    while (out->size() < want) {
      uint64_t bits;
      if (node == 0 && in.Peek(pos, &bits)) {
        const Slot& s = table_[bits & ((1u << kTableBits) - 1)];
        if (s.kind == Slot::kMissing) return false;
        pos += s.bits;
        if (s.kind == Slot::kValue) {
          out->push_back(static_cast<uint8_t>(s.target));
          continue;
        }
        node = s.target;
        continue;
      }
      // One bit at a time: past the table's levels, and near the end of the input.
      if (pos >= end) break;
      node = nodes_[node].child[in.Bit(pos++)];
      if (node < 0) return false;
      if (nodes_[node].value >= 0) {
        out->push_back(static_cast<uint8_t>(nodes_[node].value));
        node = 0;
      }
    }
    return true;
  }

 private:
  std::array<TreeNode, kHe3MaxNodes> nodes_{};
  int count_ = 1;  // the root
  std::array<Slot, 1u << kTableBits> table_{};
};

uint32_t ReadLe(const uint8_t* p, int n) {
  uint32_t v = 0;
  for (int i = n - 1; i >= 0; --i) v = v << 8 | p[i];
  return v;
}

}  // namespace

He3Status DecodeByte(Bytes& buffer, size_t length) {
  if (length > buffer.size()) length = buffer.size();
  const uint8_t* c = buffer.data();
  if (length >= 4 && c[0] == 'H' && c[1] == 'E' && c[3] == 13) {
    if (c[2] == '0') {
      Bytes data(buffer.begin() + 4, buffer.begin() + static_cast<ptrdiff_t>(length));
      buffer.swap(data);
      return He3Status{};
    }
    if (c[2] != '3') return Reject(kHe3IdSource, kHe3IdMessage);
  }
  if (length < 9) return Truncated();
  const uint8_t checksum = c[4];
  const int32_t want = static_cast<int32_t>(ReadLe(c + 5, 4));
  if (want == 0) return He3Status{He3Status::Result::kUnchanged, "", ""};
  if (want < 0) return Reject(kHe3DecodeSource, "The data is corrupt (negative uncompressed length)");
  if (length < kHe3HeaderSize) return Truncated();
  const int n = static_cast<int16_t>(ReadLe(c + 9, 2));
  const size_t pairs_end = kHe3HeaderSize + 2 * static_cast<size_t>(n > 0 ? n : 0);
  if (pairs_end > length) return Truncated();
  std::array<int, 256> code_length;
  code_length.fill(-1);
  for (size_t p = kHe3HeaderSize; p < pairs_end; p += 2) code_length[c[p]] = c[p + 1];

  auto decoder = std::make_unique<Decoder>();
  const BitReader table_bits(c + pairs_end, length - pairs_end);
  uint64_t bit = 0;
  for (int v = 0; v < 256; ++v) {
    if (code_length[v] < 0) continue;
    if (bit + static_cast<uint64_t>(code_length[v]) > table_bits.bit_size()) return Truncated();
    if (!decoder->AddCode(v, table_bits, bit, code_length[v])) {
      return Reject(kHe3DecodeSource, "The data is corrupt (the code tree needs more than 512 nodes)");
    }
    bit += static_cast<uint64_t>(code_length[v]);
  }
  const size_t data_start = pairs_end + static_cast<size_t>((bit + 7) / 8);
  decoder->BuildTable();

  const BitReader data(c + data_start, length - data_start);
  Bytes out;
  // Every emitted byte takes at least one bit: never reserve more than the bits can give.
  out.reserve(static_cast<size_t>(std::min<uint64_t>(static_cast<uint64_t>(want), data.bit_size())));
  if (!decoder->Run(data, static_cast<uint64_t>(want), &out)) {
    return Reject(kHe3DecodeSource, "The data is corrupt (a code leads outside the code tree)");
  }
  if (out.empty()) return Reject(kHe3DecodeSource, "The data is corrupt (no data could be decoded)");
  uint8_t x = 0;
  for (uint8_t b : out) x ^= b;
  if (x != checksum) return Reject(kHe3DecodeSource, kHe3ChecksumMessage);
  buffer.swap(out);
  return He3Status{};
}

std::string DecodeString(const std::string& text, He3Status* status) {
  Bytes b(text.begin(), text.end());
  He3Status s = DecodeByte(b, b.size());
  if (status) *status = s;
  return std::string(b.begin(), b.end());
}

}  // namespace zefo
