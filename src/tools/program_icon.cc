/*
 * Finds a program's first icon group through its PE resources, picks one image from that group and
 * wraps it in a one-image icon file. NtOffset checks the DOS and PE signatures before PeResources
 * is trusted. The handle opened here is closed on every path after a successful open.
 */
#include "tools/program_icon.h"

#include <tuple>

#include "core/file_helpers.h"
#include "detection/pe_resources.h"

namespace zefo {
namespace {

constexpr int64_t kLargestIcon = 48;
// The sizes of the group directory header, a group directory entry and an icon file directory
// entry.
constexpr size_t kGroupHeader = 6, kGroupEntry = 14, kFileEntry = 16;

// A little-endian 16-bit value; the caller must make sure at and at+1 are in range.
uint32_t U16(const Bytes& b, size_t at) { return b[at] | b[at + 1] << 8; }

// The NT headers' offset of a PE image, 0 when the file is none.
int32_t NtOffset(FileAccess& fa, int32_t handle) {
  const int64_t size = fa.VbFileLen(handle);
  Bytes dos;
  // VbReadFileB positions start at 1, so position 1 is file offset 0, and reading the NT header
  // later uses nt+1.
  if (size < 0x40 || fa.VbReadFileB(handle, 1, 0x40, &dos) != 0x40 || dos[0] != 'M' || dos[1] != 'Z') return 0;
  const uint32_t nt = static_cast<uint32_t>(dos[0x3C] | dos[0x3D] << 8 | dos[0x3E] << 16) |
                      static_cast<uint32_t>(dos[0x3F]) << 24;
  Bytes signature;
  // The header offset must lie past the DOS header, leave room for the four signature bytes and
  // stay below the cap. A result of 0 therefore always means failure.
  if (nt < 0x40 || nt > size - 4 || nt > 0x10000000) return 0;
  if (fa.VbReadFileB(handle, static_cast<int32_t>(nt + 1), 4, &signature) != 4) return 0;
  if (signature != Bytes{'P', 'E', 0, 0}) return 0;
  return static_cast<int32_t>(nt);
}

}  // namespace

bool ProgramIconFile(FileAccess& fa, const std::string& path, Bytes* icon_file) {
  // Cleared first, so a false result always leaves an empty buffer.
  icon_file->clear();
  const int32_t handle = OpenFileForRead(fa, path);
  if (handle == 0) return false;
  bool ok = false;
  const int32_t nt = NtOffset(fa, handle);
  PeResources resources(fa, handle, nt);
  Bytes group;
  if (nt > 0 && resources.ok() && resources.First(kResourceGroupIcon, &group) && group.size() >= kGroupHeader) {
    // The largest image up to kLargestIcon pixels wide, else the smallest above; the deepest
    // colour among images of one width.
    const size_t count = U16(group, 4);
    size_t best = 0;
    std::tuple<bool, int64_t, uint32_t> best_key{};
    for (size_t i = 0; i < count && kGroupHeader + (i + 1) * kGroupEntry <= group.size(); ++i) {
      const size_t e = kGroupHeader + i * kGroupEntry;
      // A width byte of 0 stands for 256 pixels.
      const int64_t width = group[e] ? group[e] : 256;
      const bool fits = width <= kLargestIcon;
      // Fitting images beat larger ones; among those that fit, wider wins; above the limit,
      // negating the width makes narrower win; bit depth breaks ties. With widths 16, 32 and 64,
      // 32 is chosen; with only 64 and 128, 64 is chosen.
      const std::tuple<bool, int64_t, uint32_t> key{fits, fits ? width : -width, U16(group, e + 6)};
      // Entry offsets start at kGroupHeader, so best is never 0 once an entry has been taken, and
      // 0 means no entry was read.
      if (!best || key > best_key) best = e, best_key = key;
    }
    Bytes image;
    // Offset 12 of a group entry holds the resource id of the icon image.
    if (best && resources.ById(kResourceIcon, U16(group, best + 12), &image)) {
      // ICONDIR, one ICONDIRENTRY (the group's entry with the image's offset), the image.
      *icon_file = {0, 0, 1, 0, 1, 0};
      // Width, height, colour count, reserved byte, planes and bit depth are copied from the group
      // entry; only the size and the offset differ in an icon file.
      icon_file->insert(icon_file->end(), group.begin() + best, group.begin() + best + 8);
      // The image follows the 6-byte header and the single 16-byte entry, at offset 22.
      const uint32_t offset = kGroupHeader + kFileEntry;
      const uint32_t size = static_cast<uint32_t>(image.size());
      for (int k = 0; k < 4; ++k) icon_file->push_back(static_cast<uint8_t>(size >> (8 * k)));
      for (int k = 0; k < 4; ++k) icon_file->push_back(static_cast<uint8_t>(offset >> (8 * k)));
      icon_file->insert(icon_file->end(), image.begin(), image.end());
      ok = true;
    }
  }
  CloseFile(fa, handle);
  return ok;
}

}  // namespace zefo
