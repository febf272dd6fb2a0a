// An embedded file as OLE1 keeps it: the Packager's native data (a label, the file's
// original path, a temporary path and the file's bytes), alone in RTF objects or after a
// length in a compound file's "\x01Ole10Native" stream.
#pragma once

#include <string>
#include <string_view>

namespace zefo {

struct NativeFile {
  std::string name;        // the original file name (its path's last part), may be empty
  std::string_view bytes;  // the file's bytes within the data given
};

// The Packager's native data; false when it is not laid out so.
bool ReadPackage(std::string_view native, NativeFile* out);

// A "\x01Ole10Native" stream: its length, then the native data. When the data is not the
// Packager's, the file is the native data itself, unnamed. False when the length does not fit.
bool ReadOle10Native(std::string_view stream, NativeFile* out);

}  // namespace zefo
