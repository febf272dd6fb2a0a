// Shortcuts that start scripts or screen savers that are not there, or run VBScript.
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

bool CheckShortcut(FileAccess& fa, const std::string& path);

}  // namespace zefo
