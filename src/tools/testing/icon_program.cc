/*
 * Builds, in memory, a minimal 32-bit PE image whose only section, .rsrc, holds one icon (resource
 * type 3) and one icon group (type 14). Each has a single id-1 entry with a single 1033 language
 * entry. IconImage draws the 32 x 32 BGRA bitmap. IconProgramBytes lays out the resource tree at
 * fixed offsets, then writes the DOS, NT, optional and section headers around the blob. The
 * little-endian helpers either append bytes (U16, U32) or overwrite bytes already in place (Put16,
 * Put32).
 */
#include "tools/testing/icon_program.h"

#include <cmath>
#include <vector>

namespace zefo {
namespace {

// Writes the low 16 bits little-endian over two existing bytes, so the string must already be long
// enough.
void Put16(std::string& b, size_t at, uint32_t v) {
  b[at] = static_cast<char>(v & 0xFF);
  b[at + 1] = static_cast<char>(v >> 8 & 0xFF);
}
void Put32(std::string& b, size_t at, uint32_t v) {
  Put16(b, at, v & 0xFFFF);
  Put16(b, at + 2, v >> 16);
}
std::string U16(uint32_t v) { return {static_cast<char>(v & 0xFF), static_cast<char>(v >> 8 & 0xFF)}; }
std::string U32(uint32_t v) { return U16(v & 0xFFFF) + U16(v >> 16); }

// A resource directory with `count` entries (id, offset, whether it is a subdirectory).
std::string Directory(const std::vector<std::pair<uint32_t, uint32_t>>& entries, bool subdirectories) {
  // The 16-byte header has only its id-entry count set; each entry adds 8 bytes. A directory of n
  // entries is therefore 16 + 8n bytes long, which gives the fixed offsets used by
  // IconProgramBytes.
  std::string out = U32(0) + U32(0) + U16(0) + U16(0) + U16(0) + U16(static_cast<uint32_t>(entries.size()));
  for (const auto& [id, offset] : entries) out += U32(id) + U32(offset | (subdirectories ? 0x80000000u : 0));
  return out;
}

std::string IconImage(uint32_t rgb) {
  constexpr int n = 32;
  // The 40-byte bitmap header gives the height as 2n, because an icon bitmap counts the colour
  // rows and the AND-mask rows together.
  std::string image = U32(40) + U32(n) + U32(2 * n) + U16(1) + U16(32) + U32(0) + U32(0) + U32(0) + U32(0) + U32(0) +
                      U32(0);
  for (int y = n - 1; y >= 0; --y) {  // bottom-up rows of B G R A
    for (int x = 0; x < n; ++x) {
      const double d = std::hypot(x - 15.5, y - 15.5);
      uint32_t c = rgb, a = 255;
      // Beyond radius 15 the pixel is transparent, from 12.5 to 15 it is the white ring, inside 5
      // it is a white centre, and anything else takes rgb.
      if (d > 15) a = 0;
      else if (d > 12.5) c = 0xFFFFFF;
      else if (d < 5) c = 0xFFFFFF;
      image += static_cast<char>(c & 0xFF);
      image += static_cast<char>(c >> 8 & 0xFF);
      image += static_cast<char>(c >> 16 & 0xFF);
      image += static_cast<char>(a);
    }
  }
  // The AND mask has 32 rows of 4 bytes (one bit per pixel), 128 bytes in all, so the image is 40
  // + 4096 + 128 = 4264 bytes.
  return image + std::string(4 * n, '\0');  // the AND mask: the alpha channel decides
}

}  // namespace

std::string IconProgramBytes(uint32_t rgb) {
  constexpr uint32_t kNt = 0x40, kOptional = kNt + 24, kSectionTable = kOptional + 224, kRaw = 0x200, kRva = 0x1000;
  const std::string image = IconImage(rgb);
  // The group header (reserved 0, type 1, one entry) is followed by a single entry: 32 x 32, 1
  // plane, 32 bits, the image's byte size, and resource id 1.
  const std::string group = U16(0) + U16(1) + U16(1) + std::string{32, 32, 0, 0} + U16(1) + U16(32) +
                            U32(static_cast<uint32_t>(image.size())) + U16(1);
  // Root (types 3 and 14), a name directory for each, a language directory for each, then
  // the two data entries and the data.
  std::string blob = Directory({{3, 0x20}, {14, 0x38}}, true);
  // With 16-byte headers and 8-byte entries, the root's two entries end at 0x20. The four
  // one-entry directories then sit at 0x20, 0x38, 0x50 and 0x68, and the data entries at 0x80 and
  // 0x90.
  blob += Directory({{1, 0x50}}, true);
  blob += Directory({{1, 0x68}}, true);
  blob += Directory({{1033, 0x80}}, false);
  blob += Directory({{1033, 0x90}}, false);
  const uint32_t data = 0xA0;
  // Data entries hold RVAs rather than file offsets, so the image's address is the section's RVA
  // plus 0xA0, and the group follows the image directly.
  blob += U32(kRva + data) + U32(static_cast<uint32_t>(image.size())) + U32(0) + U32(0);
  blob += U32(kRva + data + static_cast<uint32_t>(image.size())) + U32(static_cast<uint32_t>(group.size())) + U32(0) +
          U32(0);
  blob += image + group;
  // Rounds up to a 0x200 multiple: for example, 0x1234 becomes 0x1400.
  const uint32_t raw_size = (static_cast<uint32_t>(blob.size()) + 0x1FF) & ~0x1FFu;

  std::string pe(kRaw + raw_size, '\0');
  pe[0] = 'M', pe[1] = 'Z';
  Put32(pe, 0x3C, kNt);
  pe.replace(kNt, 4, std::string("PE\0\0", 4));
  // 0x14C is the i386 machine, and 0x0102 marks an executable image for a 32-bit machine. The
  // optional header that follows is 224 bytes long.
  Put16(pe, kNt + 4, 0x14C);
  Put16(pe, kNt + 6, 1);
  Put16(pe, kNt + 20, 224);
  Put16(pe, kNt + 22, 0x0102);
  Put16(pe, kOptional, 0x10B);
  Put32(pe, kOptional + 16, kRva);
  // Data directory 2, the resource table, starts 16 bytes into the directories at optional offset
  // 96; it gets the section's RVA and the blob's unpadded size.
  Put32(pe, kOptional + 96 + 16, kRva);
  Put32(pe, kOptional + 96 + 20, static_cast<uint32_t>(blob.size()));
  pe.replace(kSectionTable, 5, ".rsrc");
  Put32(pe, kSectionTable + 8, 0x1000 + raw_size);
  Put32(pe, kSectionTable + 12, kRva);
  Put32(pe, kSectionTable + 16, raw_size);
  Put32(pe, kSectionTable + 20, kRaw);
  // Section flags: initialised data, readable.
  Put32(pe, kSectionTable + 36, 0x40000040);
  pe.replace(kRaw, blob.size(), blob);
  return pe;
}

}  // namespace zefo
