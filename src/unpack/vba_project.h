// A VBA project as Office keeps it in a compound file: a storage with a "dir" stream (the
// project's records, compressed) and one stream per module whose text, from the offset the
// dir stream gives, is compressed as well. Body signatures see the modules' source.
#pragma once

#include <cstddef>
#include <string>
#include <string_view>
#include <vector>

namespace zefo {

// How a decompression ended.
enum class VbaDecoded { kWhole, kDamaged, kCut };

// Undoes the compression of a VBA container (a signature byte 1, then chunks of literal
// bytes and copy tokens), writing at most max bytes.
VbaDecoded DecompressVba(std::string_view in, size_t max, std::string* out);

struct VbaModule {
  std::string name;         // the module's name
  std::string stream_name;  // the stream that holds it, UTF-8
  size_t text_offset = 0;   // where its compressed source starts in that stream
};

// The modules the decompressed dir stream lists; false when its records run past its end.
bool ReadVbaDir(std::string_view dir, std::vector<VbaModule>* modules);

// The kind a module's source is handed out with, so that the signature stage knows it.
constexpr char kVbaSourceKind[] = "VBA";

// A module's source as body signatures see it: outside string literals lower-case, every
// run of spaces and tabs one space; string literals ("...") and line ends kept.
std::string NormaliseVbaSource(std::string_view source);

}  // namespace zefo
