// The icon a Windows program shows for itself: its first icon group's largest image up to
// 48 pixels (the deepest colour among equals), as the bytes of an icon file (one ICONDIR
// entry, the image as stored: a DIB or a PNG).
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

// False for a file that is no PE image (32- or 64-bit) or has no readable icon.
bool ProgramIconFile(FileAccess& fa, const std::string& path, Bytes* icon_file);

}  // namespace zefo
