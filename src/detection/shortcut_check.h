// Shortcuts that start scripts or screen savers that are not there, or run VBScript.
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

// The shortcut's bytes are read through handle.
bool CheckShortcut(FileAccess& fa, int32_t handle);

}  // namespace zefo
