#include "unpack/ole2_native.h"
#include "unpack/little_endian.h"

#include <cstdint>
#include <cstring>

namespace zefo {
namespace {


// A zero-ended text at *pos; false when it does not end within the data.
bool Text(std::string_view b, size_t* pos, std::string_view* out) {
  const size_t end = b.find('\0', *pos);
  if (end == std::string_view::npos) return false;
  *out = b.substr(*pos, end - *pos);
  *pos = end + 1;
  return true;
}

std::string LastPart(std::string_view path) {
  const size_t cut = path.find_last_of("\\/");
  return std::string(cut == std::string_view::npos ? path : path.substr(cut + 1));
}

}  // namespace

bool ReadPackage(std::string_view b, NativeFile* out) {
  // A type (2 bytes), label, original path, 4 bytes, a length and the temporary path, the
  // file's length and bytes.
  size_t pos = 2;
  std::string_view label, path;
  if (b.size() < pos || !Text(b, &pos, &label) || !Text(b, &pos, &path)) return false;
  if (b.size() - pos < 8) return false;
  pos += 4;
  const uint32_t temp_length = Le32(b, pos);
  pos += 4;
  if (temp_length > b.size() - pos) return false;
  pos += temp_length;
  if (b.size() - pos < 4) return false;
  const uint32_t length = Le32(b, pos);
  pos += 4;
  if (length > b.size() - pos) return false;
  out->name = LastPart(path);
  if (out->name.empty()) out->name = LastPart(label);
  out->bytes = b.substr(pos, length);
  return true;
}

bool ReadOle10Native(std::string_view stream, NativeFile* out) {
  if (stream.size() < 4) return false;
  const uint32_t length = Le32(stream, 0);
  if (length > stream.size() - 4) return false;
  const std::string_view native = stream.substr(4, length);
  if (ReadPackage(native, out)) return true;
  out->name.clear();
  out->bytes = native;
  return true;
}

}  // namespace zefo
