// Executables that carry the icon of a folder or a document: the file's first icon drawn
// on a 17 x 17 white canvas, saved as a bitmap in memory, fingerprinted and compared.
#pragma once

#include <string>

#include "core/file_access.h"
#include "detection/detection_record.h"

namespace zefo {

// The fingerprint of the file's first icon as the check computes it, or empty when the
// file has no icon that can be drawn.
std::string IconFingerprint(FileAccess& fa, int32_t handle);

// Hit when the file is an executable image whose icon fingerprint is in the list.
bool CheckIcon(FileAccess& fa, int32_t handle, bool is_executable_image, const YieldHook& yield);

}  // namespace zefo
