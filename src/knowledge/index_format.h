// The compiled signature set as one file of little-endian, offset-addressed records, so that
// a process maps it read-only and matches on the mapped bytes. Layout:
//
//   header    magic "ZEFOKNIX", version, rules revision, set identity, total length,
//             checksum, number of sections
//   directory one {id, offset, size} per section, offsets 8-aligned from the file's start
//   sections  names, programs, hash tables, patterns, anchor tables, logical signatures,
//             PCRE subsignatures, the report of the sources
//
// The checksum covers the header (checksum field zero), the directory, every section of up
// to 1 MiB completely, and of each larger one its first and last 4 KiB and 64 bytes of every
// MiB: a start then costs a mapping, not a read of the whole file, and a file cut or
// overwritten is still told. Readers check every offset they follow, so damage the sampling
// misses can only give wrong answers, never a read outside the file.
#pragma once

#include <cstddef>
#include <cstdint>
#include <cstring>
#include <string_view>

namespace zefo::knowledge {

constexpr char kIndexMagic[8] = {'Z', 'E', 'F', 'O', 'K', 'N', 'I', 'X'};
constexpr uint32_t kIndexVersion = 2;  // 2: names front-coded in blocks
// Changes whenever the compiler or the matcher read the databases differently.
constexpr uint32_t kRulesRevision = 4;

constexpr size_t kHeaderSize = 48;
constexpr size_t kDirectoryEntrySize = 24;

enum class HashUse : uint8_t { kFile = 0, kSection = 1, kImport = 2, kAllow = 3 };
constexpr int kHashUses = 4;
constexpr int kDigestKinds = 3;

// Names are named in records by their number + 1 (0: the empty name), and kept front-coded
// in the order they were added: the names section is the name count and the block count
// (u32 each), the byte offset of each block of kNamesPerBlock names (u32, rising, from the
// start of the bytes), then the bytes. Each name is two LEB128 numbers, the length of the
// start it shares with the name before it in its block (0 for a block's first) and its
// remaining length times two plus one when ".UNOFFICIAL" follows it, then those bytes. So a
// name costs the bytes that differ from its neighbour's (names of one family come together),
// and reading one decodes at most one block.
constexpr uint32_t kNamesPerBlock = 16;
constexpr size_t kNameLengthMask = 0x7fff;  // longer names are cut
constexpr char kUnofficialSuffix[] = ".UNOFFICIAL";

enum SectionId : uint32_t {
  kSecNames = 1,      // front-coded names, addressed by number + 1 (see above)
  kSecPrograms = 2,   // pattern programs, expressions, regexes, addressed by offset
  kSecPatterns = 3,   // PatternRecord[]
  kSecAnchor4 = 4,    // AnchorTable over 4-byte keys
  kSecAnchor2 = 5,    // AnchorTable over 2-byte keys
  kSecAnchor4I = 6,   // the same over lower-cased bytes, for nocase patterns
  kSecAnchor2I = 7,
  kSecSlow = 8,       // u32[] patterns without an anchor
  kSecLogical = 9,    // LogicalRecord[]
  kSecPcre = 10,      // PcreRecord[]
  kSecReport = 11,    // text: what each source held
  kSecByteCompare = 12,  // ByteCompareRecord[]
  kSecHashBase = 32,  // + use * 3 + digest kind: HashRecord[] sorted by digest, then size
};

constexpr uint64_t kAnySize = ~uint64_t{0};

// A hash record: digest bytes, u64 size (kAnySize: any), u32 name (number + 1).
inline size_t HashRecordSize(int kind) { return (kind == 0 ? 16 : kind == 1 ? 20 : 32) + 12; }

// Pattern targets and flags.
constexpr uint8_t kPatternLogical = 1;  // owner is a logical signature, subsig its index
constexpr uint8_t kPatternTrigger = 2;  // a byte compare reads from its last match

#pragma pack(push, 1)
struct PatternRecord {
  uint32_t program;      // offset in programs
  uint32_t program_size;
  uint32_t owner;        // name (body signature) or logical signature index
  uint8_t subsig;
  uint8_t target;
  uint8_t flags;
  uint8_t offset_kind;
  int64_t offset_n;
  uint32_t offset_shift;
  uint32_t offset_section;
  uint32_t anchor_delta;
};
static_assert(sizeof(PatternRecord) == 36);

struct AnchorEntry {
  uint32_t key;
  uint32_t pattern;
};

struct LogicalRecord {
  uint32_t name;
  uint32_t expression;  // offset in programs
  uint32_t expression_size;
  uint8_t target;
  uint8_t subsigs;
  uint8_t top_level_only;  // Container:CL_TYPE_ANY
  uint8_t flags;           // LogicalFlag bits
  uint64_t file_size_min, file_size_max;
  uint64_t entry_min, entry_max;
  uint32_t sections_min, sections_max;
  uint32_t pcre_first, pcre_count;
  uint32_t compare_first, compare_count;  // its byte-compare sub-signatures
};
static_assert(sizeof(LogicalRecord) == 72);

struct PcreRecord {
  uint32_t logical;
  uint8_t subsig;
  uint8_t offset_kind;
  uint16_t flags;  // PcreFlag bits
  uint32_t trigger, trigger_size;  // expression text in programs
  uint32_t regex, regex_size;
  int64_t offset_n;
  uint32_t offset_shift;
  uint32_t offset_section;
};
static_assert(sizeof(PcreRecord) == 40);

struct ByteCompareRecord {
  uint32_t logical;
  uint8_t subsig;
  uint8_t trigger;  // the sub-signature whose last match the bytes are found from
  uint8_t base;     // 'i', 'h', 'd' or 'a'
  uint8_t flags;    // ByteCompareFlag bits
  int64_t shift;    // bytes from the trigger's start (negative: before it)
  uint32_t width;   // bytes read
  uint8_t ops[2];   // '<', '>' or '='
  uint8_t op_count;
  uint8_t reserved;
  int64_t values[2];
};
static_assert(sizeof(ByteCompareRecord) == 40);
#pragma pack(pop)

enum ByteCompareFlag : uint8_t {
  kCompareLittle = 1, kCompareBig = 2, kCompareExact = 4,
  kCompareNever = 8,  // loads, never holds
};

enum LogicalFlag : uint8_t {
  kLogicalNever = 1,      // a TDB key that this engine cannot meet (a container type)
  kLogicalZeroTrue = 2,   // true with no sub-signature matched: evaluated for every object
};

enum PcreFlag : uint16_t {
  kPcreGlobal = 1, kPcreRolling = 2, kPcreEncompass = 4, kPcreCaseless = 8, kPcreDotall = 16,
  kPcreMultiline = 32, kPcreExtended = 64, kPcreUngreedy = 128, kPcreAnchored = 256, kPcreDollarEnd = 512,
  kPcreHasOffset = 1024,
};

inline uint32_t Load32(const uint8_t* p) {
  uint32_t v;
  std::memcpy(&v, p, 4);
  return v;
}
inline uint64_t Load64(const uint8_t* p) {
  uint64_t v;
  std::memcpy(&v, p, 8);
  return v;
}

// The checksum as described above, over a whole index image.
uint64_t IndexChecksum(std::string_view image);

}  // namespace zefo::knowledge
