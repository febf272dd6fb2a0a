/*
 * Recognises archive and compressed-stream kinds from leading bytes, and derives names for a
 * stream's content. ArchiveKindOf tries fixed magic strings at fixed offsets first, then the
 * structural tests for tar, LHA, ISO 9660 and lzma_alone, so a head that matches a magic never
 * reaches them. Kind names come from a lookup table. DecompressedName strips a compressor's
 * extension using a suffix table in which the first matching entry wins. GzipStoredName walks the
 * gzip header's optional fields to read the stored file name.
 */
#include "unpack/archive_kind.h"

#include <array>
#include <cstring>

namespace zefo {
namespace {

// True only when head is long enough to hold magic at offset, so every check below returns false
// on a short head instead of reading past its end.
bool At(std::string_view head, size_t offset, std::string_view magic) {
  return head.size() >= offset + magic.size() && head.compare(offset, magic.size(), magic) == 0;
}

uint8_t Byte(std::string_view head, size_t i) { return static_cast<uint8_t>(head[i]); }

// Little-endian: the byte at i is the lowest. There is no bounds check here, so callers check the
// size first.
uint32_t Le32(std::string_view head, size_t i) {
  return static_cast<uint32_t>(Byte(head, i)) | static_cast<uint32_t>(Byte(head, i + 1)) << 8 |
         static_cast<uint32_t>(Byte(head, i + 2)) << 16 | static_cast<uint32_t>(Byte(head, i + 3)) << 24;
}

// A tar header block: the "ustar" magic, or an old header whose checksum holds.
bool IsTarHeader(std::string_view head) {
  // Without the magic, a block whose first byte is zero is rejected before its checksum is read,
  // so a zero-filled block is not taken for a header.
  if (head.size() < 512) return false;
  if (At(head, 257, "ustar")) return true;
  if (Byte(head, 0) == 0) return false;
  // The checksum field: octal digits, ended by NUL or blank.
  uint32_t stored = 0;
  int digits = 0;
  // Blanks or NULs before the digits are skipped, and the first blank or NUL after a digit ends
  // the number; for example "0001234\0" gives 1*512 + 2*64 + 3*8 + 4 = 668.
  for (size_t i = 148; i < 156; ++i) {
    const char c = head[i];
    if (c >= '0' && c <= '7') {
      stored = stored * 8 + static_cast<uint32_t>(c - '0');
      ++digits;
    } else if (c == ' ' || c == '\0') {
      if (digits) break;
    } else {
      return false;
    }
  }
  // A field of only blanks or NULs holds no checksum.
  if (digits == 0) return false;
  uint32_t sum = 0;
  // The eight bytes of the checksum field are counted as blanks, so the stored value does not
  // depend on itself.
  for (size_t i = 0; i < 512; ++i) sum += (i >= 148 && i < 156) ? ' ' : Byte(head, i);
  return sum == stored;
}

// An lzma_alone header: the usual properties byte, a dictionary of 2^n or 2^n + 2^(n-1)
// bytes, and an unknown size (all ones) or one below 2^48.
bool IsLzmaAlone(std::string_view head) {
  if (head.size() < 13 || Byte(head, 0) != 0x5D) return false;
  const uint32_t dict = Le32(head, 1);
  bool dict_ok = false;
  // n runs from 12 to 30. A dictionary of 2^23 bytes passes at n = 23, and so does 2^23 + 2^22;
  // 2^23 + 1 passes at no n.
  for (int n = 12; n <= 30 && !dict_ok; ++n) {
    dict_ok = dict == (1u << n) || dict == (1u << n) + (1u << (n - 1));
  }
  if (!dict_ok) return false;
  bool all_ones = true;
  // Bytes 5 to 12 hold the size; bytes 11 and 12 are its top two, so zero there keeps it below
  // 2^48.
  for (size_t i = 5; i < 13; ++i) all_ones = all_ones && Byte(head, i) == 0xFF;
  return all_ones || (Byte(head, 11) == 0 && Byte(head, 12) == 0);
}

bool IsLhaHeader(std::string_view head) {
  // A nonzero byte 0 and at least 22 bytes are required, and bytes 2 to 6 must read like "-lh5-"
  // or "-lzs-".
  if (head.size() < 22 || Byte(head, 0) == 0) return false;
  if (head[2] != '-' || head[6] != '-' || head[3] != 'l') return false;
  const char k = head[4], m = head[5];
  if (k == 'h') return (m >= '0' && m <= '7') || m == 'd';
  if (k == 'z') return m == 's' || m == '4' || m == '5';
  return false;
}

// One row of the table that ArchiveKindName searches linearly.
struct KindName {
  ArchiveKind kind;
  const char* name;
};

constexpr std::array<KindName, 26> kNames{{
    {ArchiveKind::kNone, "none"},     {ArchiveKind::kTar, "tar"},           {ArchiveKind::kCpio, "cpio"},
    {ArchiveKind::k7z, "7z"},         {ArchiveKind::kRar, "rar"},           {ArchiveKind::kRar5, "rar5"},
    {ArchiveKind::kZip, "zip"},       {ArchiveKind::kCab, "cab"},           {ArchiveKind::kIso, "iso9660"},
    {ArchiveKind::kAr, "ar"},         {ArchiveKind::kRpm, "rpm"},           {ArchiveKind::kXar, "xar"},
    {ArchiveKind::kLha, "lha"},       {ArchiveKind::kGzip, "gzip"},         {ArchiveKind::kBzip2, "bzip2"},
    {ArchiveKind::kXz, "xz"},         {ArchiveKind::kLzma, "lzma"},         {ArchiveKind::kZstd, "zstd"},
    {ArchiveKind::kLz4, "lz4"},       {ArchiveKind::kCompress, "compress"}, {ArchiveKind::kSzdd, "szdd"},
    {ArchiveKind::kKwaj, "kwaj"},     {ArchiveKind::kChm, "chm"},           {ArchiveKind::kSquashfs, "squashfs"},
    {ArchiveKind::kAppImage, "appimage"},
}};

// The extensions a compressed stream's name ends with, and what its content's name ends with.
struct Suffix {
  const char* from;
  const char* to;
};

// Searched in order, and the first match wins. Entries keep their dot, '-' or '_', so ".tgz" never
// also matches ".gz". An empty `to` drops the extension, and a tar shorthand becomes ".tar".
constexpr std::array<Suffix, 24> kSuffixes{{
    {".tgz", ".tar"},  {".taz", ".tar"},  {".tbz2", ".tar"}, {".tbz", ".tar"}, {".tb2", ".tar"}, {".txz", ".tar"},
    {".tlz", ".tar"},  {".tzst", ".tar"}, {".tlz4", ".tar"}, {".gzip", ""},    {".gz", ""},      {"-gz", ""},
    {".bz2", ""},      {".bz", ""},       {".xz", ""},       {".lzma", ""},    {".zstd", ""},    {".zst", ""},
    {".lz4", ""},      {".z", ""},        {".szdd", ""},     {".kwaj", ""},    {"_z", ""},       {".cpgz", ".cpio"},
}};

// Case folding applies only to text's ASCII upper case, so suffix must be lower case. A name no
// longer than the suffix never matches, so a name of just ".gz" gets ".out" appended.
bool EndsWithFolded(const std::string& text, const char* suffix) {
  const size_t n = std::strlen(suffix);
  if (text.size() <= n) return false;
  for (size_t i = 0; i < n; ++i) {
    char c = text[text.size() - n + i];
    if (c >= 'A' && c <= 'Z') c = static_cast<char>(c - 'A' + 'a');
    if (c != suffix[i]) return false;
  }
  return true;
}

}  // namespace

// Order matters: every fixed magic is tried before the tests that check structure instead of a
// full magic.
ArchiveKind ArchiveKindOf(std::string_view h) {
  if (At(h, 0, "\x1F\x8B")) return ArchiveKind::kGzip;
  if (At(h, 0, "\x1F\x9D")) return ArchiveKind::kCompress;
  // After "BZh", the level digit must be 1 to 9 and one of two fixed marks must follow at offset
  // 4, so "BZh0" is no bzip2.
  if (At(h, 0, "BZh") && h.size() >= 10 && h[3] >= '1' && h[3] <= '9' &&
      (At(h, 4, "1AY&SY") || At(h, 4, "\x17rE8P\x90"))) {
    return ArchiveKind::kBzip2;
  }
  if (At(h, 0, std::string_view("\xFD" "7zXZ\0", 6))) return ArchiveKind::kXz;
  if (At(h, 0, "\x28\xB5\x2F\xFD")) return ArchiveKind::kZstd;
  if (At(h, 0, "\x04\x22\x4D\x18") || At(h, 0, "\x02\x21\x4C\x18")) return ArchiveKind::kLz4;
  if (At(h, 0, "7z\xBC\xAF\x27\x1C")) return ArchiveKind::k7z;
  if (At(h, 0, std::string_view("Rar!\x1A\x07\x01\x00", 8))) return ArchiveKind::kRar5;
  if (At(h, 0, std::string_view("Rar!\x1A\x07\x00", 7))) return ArchiveKind::kRar;
  if (At(h, 0, "PK\x03\x04") || At(h, 0, "PK\x05\x06") || At(h, 0, "PK\x07\x08PK\x03\x04") ||
      At(h, 0, "PK00PK\x03\x04")) {
    return ArchiveKind::kZip;
  }
  if (At(h, 0, std::string_view("MSCF\0\0\0\0", 8))) return ArchiveKind::kCab;
  if (At(h, 0, "!<arch>\n")) return ArchiveKind::kAr;
  if (At(h, 0, "\xED\xAB\xEE\xDB")) return ArchiveKind::kRpm;
  if (At(h, 0, "xar!")) return ArchiveKind::kXar;
  if (At(h, 0, "070707") || At(h, 0, "070701") || At(h, 0, "070702") || At(h, 0, "\xC7\x71") ||
      At(h, 0, "\x71\xC7")) {
    return ArchiveKind::kCpio;
  }
  if (At(h, 0, "SZDD\x88\xF0\x27\x33")) return ArchiveKind::kSzdd;
  if (At(h, 0, "KWAJ\x88\xF0\x27\xD1")) return ArchiveKind::kKwaj;
  if (At(h, 0, std::string_view("ITSF\x03\0\0\0", 8))) return ArchiveKind::kChm;
  if (At(h, 0, "hsqs")) return ArchiveKind::kSquashfs;
  // An ELF header alone is not enough; the AppImage mark at offset 8 is also required.
  if (At(h, 0, "\x7F" "ELF") && At(h, 8, "AI\x02")) return ArchiveKind::kAppImage;
  if (IsTarHeader(h)) return ArchiveKind::kTar;
  if (IsLhaHeader(h)) return ArchiveKind::kLha;
  // This needs a head of at least 0x8006 bytes, which kArchiveHeadBytes allows; a shorter head
  // fails this test.
  if (At(h, 0x8001, "CD001")) return ArchiveKind::kIso;
  if (IsLzmaAlone(h)) return ArchiveKind::kLzma;
  return ArchiveKind::kNone;
}

// Linear search of kNames; a kind missing from the table reads as "none".
const char* ArchiveKindName(ArchiveKind kind) {
  for (const KindName& k : kNames) {
    if (k.kind == kind) return k.name;
  }
  return "none";
}

bool IsCompressorKind(ArchiveKind kind) {
  switch (kind) {
    case ArchiveKind::kGzip: case ArchiveKind::kBzip2: case ArchiveKind::kXz: case ArchiveKind::kLzma:
    case ArchiveKind::kZstd: case ArchiveKind::kLz4: case ArchiveKind::kCompress: case ArchiveKind::kSzdd:
    case ArchiveKind::kKwaj:
      return true;
    default:
      return false;
  }
}

// "A.TGZ" matches ".tgz" and becomes "A.tar", keeping the stem's case. "noext" becomes
// "noext.out". An empty name becomes the kind's name plus ".out", e.g. "xz.out".
std::string DecompressedName(const std::string& name, ArchiveKind kind) {
  for (const Suffix& s : kSuffixes) {
    if (EndsWithFolded(name, s.from)) return name.substr(0, name.size() - std::strlen(s.from)) + s.to;
  }
  return name.empty() ? std::string(ArchiveKindName(kind)) + ".out" : name + ".out";
}

std::string GzipStoredName(std::string_view b) {
  // ID1 ID2 CM FLG MTIME(4) XFL OS, then the optional fields in their order.
  if (b.size() < 10 || !At(b, 0, "\x1F\x8B")) return std::string();
  const uint8_t flags = Byte(b, 3);
  size_t pos = 10;
  // Flag 0x04: a two-byte little-endian length follows, then that many bytes to skip. pos may pass
  // the end here; the check below then returns empty.
  if (flags & 0x04) {
    if (b.size() < pos + 2) return std::string();
    pos += 2 + (static_cast<size_t>(Byte(b, pos)) | static_cast<size_t>(Byte(b, pos + 1)) << 8);
  }
  // Flag 0x08: a NUL-ended name follows. Without the flag, or with no bytes left, there is no
  // stored name.
  if (!(flags & 0x08) || pos >= b.size()) return std::string();
  const size_t end = b.find('\0', pos);
  // A name with no NUL in the bytes given, or longer than 1024 bytes, is rejected rather than cut.
  if (end == std::string_view::npos || end - pos > 1024) return std::string();
  std::string stored(b.substr(pos, end - pos));
  // Only the last part of a stored path names the object.
  const size_t slash = stored.find_last_of("/\\");
  // Both slash kinds split, so "dir/inner.tar" gives "inner.tar".
  return slash == std::string::npos ? stored : stored.substr(slash + 1);
}

}  // namespace zefo
