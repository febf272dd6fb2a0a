/*
 * Turns a VBA project's compressed streams into module source. DecompressVba undoes the chunked
 * compression, ReadVbaDir lists the modules that a decompressed dir stream names, and
 * NormaliseVbaSource reshapes decompressed source for signatures. A caller decompresses dir, reads
 * its modules, then decompresses each module stream from its text_offset; the functions share no
 * state.
 */
#include "unpack/vba_project.h"
#include "unpack/little_endian.h"

#include <cstdint>
#include <cstring>

namespace zefo {
namespace {

constexpr size_t kChunkBytes = 4096;
constexpr uint16_t kProjectVersion = 0x0009;  // its size field says 4, its value takes 6 bytes
constexpr size_t kProjectVersionBytes = 6;
constexpr uint16_t kModuleName = 0x0019;
constexpr uint16_t kModuleStreamName = 0x001A;
constexpr uint16_t kModuleStreamNameUnicode = 0x0032;
constexpr uint16_t kModuleOffset = 0x0031;
constexpr uint16_t kModuleEnd = 0x002B;
constexpr uint16_t kDirEnd = 0x0010;



}  // namespace

VbaDecoded DecompressVba(std::string_view in, size_t max, std::string* out) {
  // The container must start with signature byte 1; whatever was appended before a kDamaged or
  // kCut return stays in out.
  if (in.empty() || in[0] != 1) return VbaDecoded::kDamaged;
  size_t pos = 1;
  while (pos < in.size()) {
    if (in.size() - pos < 2) return VbaDecoded::kDamaged;
    const uint16_t header = Le16(in, pos);
    // The low 12 bits hold the chunk's size minus 3, counting this 2-byte header; the end is
    // clamped to the input.
    const size_t chunk_end = std::min(in.size(), pos + (header & 0x0FFF) + 3);
    pos += 2;
    const size_t chunk_start = out->size();
    // A clear top bit marks an uncompressed chunk, copied as up to 4096 raw bytes whatever its
    // size field says.
    if ((header & 0x8000) == 0) {  // a chunk of literal bytes
      const size_t n = std::min(kChunkBytes, in.size() - pos);
      if (out->size() + n > max) return VbaDecoded::kCut;
      out->append(in.substr(pos, n));
      pos += n;
      continue;
    }
    while (pos < chunk_end) {
      const unsigned char flags = static_cast<unsigned char>(in[pos++]);
      for (int bit = 0; bit < 8 && pos < chunk_end; ++bit) {
        if (out->size() >= max) return VbaDecoded::kCut;
        if ((flags >> bit & 1) == 0) {
          out->push_back(in[pos++]);
          continue;
        }
        if (chunk_end - pos < 2) return VbaDecoded::kDamaged;
        const uint16_t token = Le16(in, pos);
        pos += 2;
        const size_t done = out->size() - chunk_start;
        int bits = 4;
        while (bits < 12 && (size_t{1} << bits) < done) ++bits;
        const size_t offset = (token >> (16 - bits)) + 1u;
        const size_t length = (token & (0xFFFFu >> bits)) + 3u;
        // A copy may reach back only within the current chunk's output.
        if (offset > done) return VbaDecoded::kDamaged;
        if (out->size() + length > max) return VbaDecoded::kCut;
        // Copying one byte at a time lets a copy overlap its own output: after abc, offset 3 and
        // length 6 give abcabc.
        for (size_t k = 0; k < length; ++k) out->push_back((*out)[out->size() - offset]);
      }
    }
    pos = chunk_end;
  }
  return VbaDecoded::kWhole;
}

bool ReadVbaDir(std::string_view dir, std::vector<VbaModule>* modules) {
  VbaModule current;
  bool in_module = false;
  size_t pos = 0;
  while (pos < dir.size()) {
    if (dir.size() - pos < 6) return false;
    const uint16_t id = Le16(dir, pos);
    const uint32_t size = Le32(dir, pos + 2);
    const size_t value = pos + 6;
    // Records are a 2-byte id, a 4-byte size and the value; the version record's value length
    // ignores its size.
    const size_t length = id == kProjectVersion ? kProjectVersionBytes : size;
    if (length > dir.size() - value) return false;
    const std::string_view v = dir.substr(value, length);
    switch (id) {
      case kModuleName:
        current = VbaModule();
        current.name.assign(v);
        in_module = true;
        break;
      case kModuleStreamName:
        // An ASCII stream name fills only an empty field, while the Unicode record always
        // overwrites, so the Unicode name wins whichever comes first.
        if (in_module && current.stream_name.empty()) current.stream_name.assign(v);
        break;
      case kModuleStreamNameUnicode:
        if (in_module) current.stream_name = Utf16LeToUtf8(v);
        break;
      case kModuleOffset:
        if (in_module && v.size() >= 4) current.text_offset = Le32(v, 0);
        break;
      case kModuleEnd:
        // A module is listed only at its end record; one still open when the records stop is
        // dropped.
        if (in_module) modules->push_back(current);
        in_module = false;
        break;
      case kDirEnd:
        return true;
      default:
        break;
    }
    pos = value + length;
  }
  return true;
}

std::string NormaliseVbaSource(std::string_view source) {
  std::string out;
  out.reserve(source.size());
  bool quoted = false, blank = false;
  for (char c : source) {
    if (quoted) {
      out.push_back(c);
      // A string literal ends at its closing quote or at its line end, so an unclosed quote
      // affects one line only.
      if (c == '"' || c == '\n') quoted = false;
      continue;
    }
    if (c == ' ' || c == '\t') {
      if (!blank) out.push_back(' ');
      blank = true;
      continue;
    }
    blank = false;
    if (c == '"') quoted = true;
    out.push_back(c >= 'A' && c <= 'Z' ? static_cast<char>(c + 32) : c);
  }
  return out;
}

}  // namespace zefo
