// Marker texts in the first and last bytes of executables and mail files, and words in the
// paths of files ending in VMX.
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

std::string CheckMalwareGen(FileAccess& fa, const std::string& path, int32_t handle, int32_t size);
// The file's bytes are read through handle.
std::string CheckFileName(FileAccess& fa, const std::string& path, int32_t handle, const std::string& size_text);

}  // namespace zefo
