/*
 * Parses a shortcut's bytes in order: header, item ID list, link information, the optional
 * strings, then extra data blocks. Each part starts where the previous one ended, so one size read
 * wrong shifts every later part. Reader bounds every read, giving 0 or a shortened string instead
 * of reading past the bytes. The target path is chosen last from the parts found.
 */
#include "detection/shell_link.h"

#include <cstring>

namespace zefo {
namespace {

constexpr uint32_t kHasIdList = 0x1, kHasLinkInfo = 0x2, kHasName = 0x4, kHasRelativePath = 0x8,
                   kHasWorkingDir = 0x10, kHasArguments = 0x20, kHasIconLocation = 0x40, kIsUnicode = 0x80,
                   kHasExpString = 0x200;
constexpr uint32_t kEnvironmentBlock = 0xA0000001;
constexpr uint8_t kLinkClsid[16] = {0x01, 0x14, 0x02, 0x00, 0x00, 0x00, 0x00, 0x00,
                                    0xC0, 0x00, 0x00, 0x00, 0x00, 0x00, 0x00, 0x46};

// Bounds-checked little-endian reads over the file's bytes.
class Reader {
 public:
  explicit Reader(std::string_view b) : b_(b) {}
  // Tested as n <= size - at only after at <= size, so neither the addition nor the subtraction
  // can overflow.
  bool Has(size_t at, size_t n) const { return at <= b_.size() && n <= b_.size() - at; }
  // An out-of-range read gives 0, which the callers meet as an absent offset or an empty item.
  uint32_t U16(size_t at) const { return Has(at, 2) ? Byte(at) | Byte(at + 1) << 8 : 0; }
  uint32_t U32(size_t at) const { return Has(at, 4) ? U16(at) | U16(at + 2) << 16 : 0; }
  // A zero-terminated 8-bit string at `at`, ending at `limit` at the latest.
  std::string Ansi(size_t at, size_t limit) const {
    std::string s;
    for (size_t i = at; i < limit && i < b_.size() && b_[i] != '\0'; ++i) s.push_back(b_[i]);
    return s;
  }
  // A UTF-16 string of `chars` code units (or up to a zero unit when chars is npos), as UTF-8.
  std::string Utf16(size_t at, size_t chars, size_t limit) const {
    std::string s;
    // The loop stops after chars units, at limit, or at the end of the bytes; with chars npos it
    // also stops at the first zero unit.
    for (size_t i = 0; i < chars && at + 2 * i + 2 <= limit && Has(at + 2 * i, 2); ++i) {
      uint32_t c = U16(at + 2 * i);
      if (chars == std::string::npos && c == 0) break;
      // A high surrogate followed by a low one forms one code point, e.g. D83D DE00 gives 0x1F600;
      // a lone surrogate is encoded as it stands.
      if (c >= 0xD800 && c < 0xDC00 && i + 1 < chars && Has(at + 2 * i + 2, 2)) {
        uint32_t low = U16(at + 2 * i + 2);
        if (low >= 0xDC00 && low < 0xE000) {
          c = 0x10000 + ((c - 0xD800) << 10) + (low - 0xDC00);
          ++i;
        }
      }
      AppendUtf8(c, &s);
    }
    return s;
  }
  size_t size() const { return b_.size(); }

 private:
  uint32_t Byte(size_t at) const { return static_cast<uint8_t>(b_[at]); }
  static void AppendUtf8(uint32_t c, std::string* s) {
    if (c < 0x80) {
      s->push_back(static_cast<char>(c));
    } else if (c < 0x800) {
      s->push_back(static_cast<char>(0xC0 | c >> 6));
      s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else if (c < 0x10000) {
      s->push_back(static_cast<char>(0xE0 | c >> 12));
      s->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    } else {
      s->push_back(static_cast<char>(0xF0 | c >> 18));
      s->push_back(static_cast<char>(0x80 | ((c >> 12) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | ((c >> 6) & 0x3F)));
      s->push_back(static_cast<char>(0x80 | (c & 0x3F)));
    }
  }
  std::string_view b_;
};

// The long name inside a file entry's 0xBEEF0004 extension block, when there is one.
std::string LongName(const Reader& r, size_t item, size_t end) {
  // Steps 2 bytes at a time looking for the signature at at+4. The block's 16-bit size at its
  // start bounds the name, and its version at +2 picks the name's offset. A name offset past the
  // block's end keeps the search going.
  for (size_t at = item + 4; at + 8 <= end; at += 2) {
    if (r.U32(at + 4) != 0xBEEF0004) continue;
    const size_t block = at, block_end = std::min(end, at + r.U16(at));
    const uint32_t version = r.U16(at + 2);
    const size_t name_at = version >= 9 ? 0x2E : version >= 8 ? 0x2A : version >= 7 ? 0x26 : 0x12;
    if (block + name_at < block_end) return r.Utf16(block + name_at, std::string::npos, block_end);
  }
  return std::string();
}

// The file-system path spelt by an item ID list: a drive item, then folder and file items.
std::string IdListPath(const Reader& r, size_t at, size_t end) {
  std::string path;
  // Each item begins with its 16-bit size. A zero size ends the list; a size under 3, or one
  // running past end, makes the whole path empty.
  while (at + 2 <= end) {
    const size_t size = r.U16(at);
    if (size == 0) break;
    if (size < 3 || at + size > end) return std::string();
    // The low byte after the size is the item type. Type 0x20 starts the path from the drive
    // item's text. Type 0x30 adds a name only once a drive is seen, with bit 0x04 making the short
    // name UTF-16.
    const uint32_t type = r.Has(at + 2, 1) ? r.U16(at + 2) & 0xFF : 0;
    if ((type & 0x70) == 0x20 && size > 3) {
      path = r.Ansi(at + 3, at + size);  // "C:\"
    } else if ((type & 0x70) == 0x30 && size > 14 && !path.empty()) {
      std::string name = LongName(r, at, at + size);
      if (name.empty()) {
        name = (type & 0x04) ? r.Utf16(at + 14, std::string::npos, at + size) : r.Ansi(at + 14, at + size);
      }
      // Names join with one backslash, so "C:\" then "dir" and "a.exe" gives "C:\dir\a.exe".
      if (!path.empty() && path.back() != '\\') path += '\\';
      path += name;
    }
    at += size;
  }
  return path;
}

}  // namespace

ShellLink ParseShellLink(std::string_view bytes) {
  ShellLink link;
  const Reader r(bytes);
  // Without header size 0x4C and the class identifier, valid stays false and every field stays
  // empty.
  if (r.U32(0) != 0x4C || !r.Has(0, 0x4C) || std::memcmp(bytes.data() + 4, kLinkClsid, 16) != 0) return link;
  link.valid = true;
  link.flags = r.U32(0x14);
  link.file_attributes = r.U32(0x18);
  size_t at = 0x4C;
  // at moves past the list by its stated size even when the list runs past the end; later reads
  // then fail their bounds checks.
  if (link.flags & kHasIdList) {
    const size_t size = r.U16(at);
    if (r.Has(at + 2, size)) link.id_list_path = IdListPath(r, at + 2, at + 2 + size);
    at += 2 + size;
  }
  if (link.flags & kHasLinkInfo) {
    // Offsets in the link information count from its start. A header of at least 0x24 bytes
    // carries UTF-16 offsets at +28 and +32, which are preferred over the 8-bit ones. Flag 0x1
    // marks a local base path and 0x2 a network share.
    const size_t size = r.U32(at), header = r.U32(at + 4), info_flags = r.U32(at + 8);
    const size_t end = r.Has(at, size) ? at + size : r.size();
    if (info_flags & 1) {
      if (header >= 0x24 && r.U32(at + 28)) link.local_base_path = r.Utf16(at + r.U32(at + 28), std::string::npos, end);
      else if (r.U32(at + 16)) link.local_base_path = r.Ansi(at + r.U32(at + 16), end);
    }
    if (header >= 0x24 && r.U32(at + 32)) link.path_suffix = r.Utf16(at + r.U32(at + 32), std::string::npos, end);
    else if (r.U32(at + 24)) link.path_suffix = r.Ansi(at + r.U32(at + 24), end);
    if (!(info_flags & 1) && (info_flags & 2) && r.U32(at + 20)) {
      const size_t net = at + r.U32(at + 20);
      const std::string share = r.Ansi(net + r.U32(net + 8), end);
      // The share name becomes the base path, with a backslash when a suffix follows, so
      // target_path later joins them, e.g. "\\srv\s" and "a.exe".
      if (!share.empty()) link.local_base_path = share + (link.path_suffix.empty() ? "" : "\\");
    }
    // A size under 4 still advances 4 bytes.
    at += size < 4 ? 4 : size;
  }
  // Each present string is a 16-bit character count then that many 8-bit or UTF-16 units, in this
  // fixed order. One that runs past the end stops the loop, leaving it and the later strings
  // empty.
  const bool unicode = link.flags & kIsUnicode;
  for (auto [flag, field] : {std::pair{kHasName, &link.name}, std::pair{kHasRelativePath, &link.relative_path},
                             std::pair{kHasWorkingDir, &link.working_dir}, std::pair{kHasArguments, &link.arguments},
                             std::pair{kHasIconLocation, &link.icon_location}}) {
    if (!(link.flags & flag)) continue;
    const size_t chars = r.U16(at);
    const size_t bytes_len = unicode ? 2 * chars : chars;
    if (!r.Has(at + 2, bytes_len)) break;
    *field = unicode ? r.Utf16(at + 2, chars, at + 2 + bytes_len) : r.Ansi(at + 2, at + 2 + bytes_len);
    at += 2 + bytes_len;
  }
  // Extra data blocks, up to the terminal block.
  while (r.Has(at, 8)) {
    const size_t size = r.U32(at);
    if (size < 8 || !r.Has(at, size)) break;
    // Only a block of at least 0x314 bytes is read. The UTF-16 text at +268 is taken, and the
    // 8-bit text at +8 only when that gives nothing; each is bounded to 260 units.
    if (r.U32(at + 4) == kEnvironmentBlock && size >= 0x314) {
      link.environment_target = r.Utf16(at + 8 + 260, 260, at + size);
      if (link.environment_target.empty()) link.environment_target = r.Ansi(at + 8, at + 8 + 260);
    }
    at += size;
  }
  // An item-ID path longer than three characters, more than a bare root such as "C:\", wins. Next
  // comes base path plus suffix, then the environment target when flag 0x200 is set. Last comes
  // the item-ID path, which may be a root or empty.
  if (!link.id_list_path.empty() && link.id_list_path.size() > 3) {
    link.target_path = link.id_list_path;
  } else if (!link.local_base_path.empty()) {
    link.target_path = link.local_base_path + link.path_suffix;
  } else if (link.flags & kHasExpString) {
    link.target_path = link.environment_target;
  } else {
    link.target_path = link.id_list_path;
  }
  return link;
}

}  // namespace zefo
