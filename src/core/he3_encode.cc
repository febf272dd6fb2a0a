// HE3 encoder: code tree built with the container's fixed tie-breaks, codes read depth
// first (zero child first), bits packed from the least significant bit of each byte.
#include <array>

#include "core/he3.h"
#include "core/he3_format.h"

namespace zefo {
namespace {

// Tree node kept in one vector and linked by index: leaves come first in ascending byte value,
// then one inner node per merge. That makes at most 256 + 255 nodes, all reachable by int16_t.
struct Node {
  int32_t weight;
  int16_t parent = -1;
  int16_t zero = -1, one = -1;
  int16_t value = -1;  // -1 for an inner node
};

// Code of one byte value: its bits in order, first bit first.
struct Code {
  uint8_t length = 0;
  std::array<uint8_t, 32> bits{};  // bit i at bits[i / 8] >> (i % 8)
  bool Bit(int i) const { return (bits[i >> 3] >> (i & 7)) & 1; }
};

// Appends bits to a byte vector, first bit into the least significant bit.
class BitWriter {
 public:
  explicit BitWriter(Bytes* out) : out_(out) {}
  void Put(const Code& c) {
    // A code of up to 32 bits is read from its first four bytes as a little-endian word, so code
    // bit i is bit i of v, and it goes out in one call.
    if (c.length <= 32) {
      uint32_t v = static_cast<uint32_t>(c.bits[0]) | static_cast<uint32_t>(c.bits[1]) << 8 |
                   static_cast<uint32_t>(c.bits[2]) << 16 | static_cast<uint32_t>(c.bits[3]) << 24;
      PutBits(v, c.length);
    } else {
      for (int i = 0; i < c.length; ++i) PutBits(c.Bit(i), 1);
    }
  }
  // Writes the pending bits, padding the last byte with zero bits.
  void Finish() {
    // PutBits leaves at most 7 bits pending, so this writes at most one byte, whose unused high
    // bits are zero. Bits that end on a byte boundary add nothing here.
    while (count_ > 0) {
      out_->push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      count_ = count_ > 8 ? count_ - 8 : 0;
    }
    acc_ = 0;
  }

 private:
  void PutBits(uint64_t v, int n) {
    if (n == 0) return;
    acc_ |= (v & ((uint64_t{1} << n) - 1)) << count_;
    count_ += n;
    while (count_ >= 8) {
      out_->push_back(static_cast<uint8_t>(acc_));
      acc_ >>= 8;
      count_ -= 8;
    }
  }
  Bytes* out_;
  uint64_t acc_ = 0;
  int count_ = 0;
};

void StoredForm(Bytes& buffer, size_t length) {
  Bytes out;
  out.reserve(length + 4);
  out.insert(out.end(), std::begin(kHe3StoredMarker), std::end(kHe3StoredMarker));
  out.insert(out.end(), buffer.begin(), buffer.begin() + static_cast<ptrdiff_t>(length));
  buffer.swap(out);
}

void Assign(std::vector<Node>& nodes, int index, Code path, std::array<Code, 256>& codes) {
  // Depth first, zero child before one child; depth never exceeds 255.
  const Node& n = nodes[index];
  // A root that is itself a leaf (one distinct value) gets a code of length 0.
  if (n.value >= 0) {
    codes[n.value] = path;
    return;
  }
  Code zero = path, one = path;
  zero.length = one.length = static_cast<uint8_t>(path.length + 1);
  one.bits[path.length >> 3] |= static_cast<uint8_t>(1u << (path.length & 7));
  Assign(nodes, n.zero, zero, codes);
  Assign(nodes, n.one, one, codes);
}

}  // namespace

void EncodeByte(Bytes& buffer, size_t length) {
  if (length > buffer.size()) length = buffer.size();
  if (length == 0) {
    StoredForm(buffer, 0);
    return;
  }
  std::array<uint32_t, 256> counts{};
  for (size_t i = 0; i < length; ++i) counts[buffer[i]]++;

  std::vector<Node> nodes;
  nodes.reserve(511);
  for (int v = 0; v < 256; ++v) {
    if (counts[v]) nodes.push_back(Node{static_cast<int32_t>(counts[v]), -1, -1, -1, static_cast<int16_t>(v)});
  }
  // Each round joins two parentless nodes under a new inner node, so k leaves take k - 1 rounds
  // and the last node pushed is the root.
  for (size_t orphans = nodes.size(); orphans > 1; --orphans) {
    int a = -1, b = -1;
    for (int i = 0; i < static_cast<int>(nodes.size()); ++i) {
      if (nodes[i].parent >= 0) continue;
      const int32_t w = nodes[i].weight;
      // Scanning in index order, a and b settle on the two lightest parentless nodes. Strict <
      // keeps the earlier index on equal weights, and a lighter node replaces whichever of a and b
      // is heavier, or a on a tie. For "abc" (1,1,1) this gives a = 0, b = 1.
      if (a < 0) {
        a = i;
      } else if (b < 0) {
        b = i;
      } else if (w < nodes[a].weight) {
        if (w < nodes[b].weight && nodes[a].weight < nodes[b].weight) b = i;
        else a = i;
      } else if (w < nodes[b].weight) {
        b = i;
      }
    }
    const int16_t parent = static_cast<int16_t>(nodes.size());
    // a becomes the zero child and b the one child, whatever their weights. For "abc", round two
    // joins c with node 3, giving c = 0, a = 10, b = 11.
    nodes.push_back(Node{nodes[a].weight + nodes[b].weight, -1, static_cast<int16_t>(a), static_cast<int16_t>(b), -1});
    nodes[a].parent = nodes[b].parent = parent;
  }

  std::array<Code, 256> codes{};
  Assign(nodes, static_cast<int>(nodes.size()) - 1, Code{}, codes);

  uint64_t data_bits = 0;
  for (int v = 0; v < 256; ++v) data_bits += static_cast<uint64_t>(counts[v]) * codes[v].length;
  const uint64_t data_bytes = (data_bits + 7) / 8;
  // A single value leaves no data bits, and coded data longer than the input also takes the stored
  // form.
  if (data_bytes == 0 || data_bytes > length) {
    StoredForm(buffer, length);
    return;
  }

  uint8_t checksum = 0;
  for (size_t i = 0; i < length; ++i) checksum ^= buffer[i];
  int16_t n = 0;
  for (int v = 0; v < 256; ++v) n += codes[v].length > 0;

  Bytes out;
  out.reserve(kHe3HeaderSize + 2 * 256 + 256 * 32 + data_bytes);
  // Header: marker, checksum, length in 4 little-endian bytes and N in 2, followed by one (value,
  // length) pair per coded value in ascending value order.
  out.insert(out.end(), std::begin(kHe3CompressedMarker), std::end(kHe3CompressedMarker));
  out.push_back(checksum);
  const uint32_t len32 = static_cast<uint32_t>(length);
  for (int s = 0; s < 32; s += 8) out.push_back(static_cast<uint8_t>(len32 >> s));
  out.push_back(static_cast<uint8_t>(n));
  out.push_back(static_cast<uint8_t>(static_cast<uint16_t>(n) >> 8));
  for (int v = 0; v < 256; ++v) {
    if (codes[v].length == 0) continue;
    out.push_back(static_cast<uint8_t>(v));
    out.push_back(codes[v].length);
  }
  // The table bits follow in the same order as the pairs, then the data codes. Each writer's
  // Finish pads its own block to a whole byte, so the data starts on a byte boundary; for "aab"
  // this gives table 0x02 and data 0x04.
  BitWriter table(&out);
  for (int v = 0; v < 256; ++v) table.Put(codes[v]);
  table.Finish();
  BitWriter data(&out);
  for (size_t i = 0; i < length; ++i) data.Put(codes[buffer[i]]);
  data.Finish();
  buffer.swap(out);
}

std::string EncodeString(const std::string& text) {
  Bytes b(text.begin(), text.end());
  EncodeByte(b, b.size());
  return std::string(b.begin(), b.end());
}

}  // namespace zefo
