// Looks inside a ZIP, GZIP or TAR file of at most 5 MiB: every member is unpacked in memory,
// one at a time in directory order, and handed to the facade's member check.
#pragma once

#include <string>

#include "archive/file_type.h"

namespace zefo {

constexpr int32_t kMaxScannedArchiveBytes = 5242880;

// False when the archive layer failed (damaged directory, truncated member, unreadable
// file): the caller ends its checks of the file there. Archives over the limit and files of
// no known kind are passed over (true).
bool ScanArchive(Cls_GetFileType& archive, const std::string& path);

}  // namespace zefo
