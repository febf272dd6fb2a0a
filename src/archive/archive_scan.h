// Looks inside a ZIP, GZIP or TAR file of at most 5 MiB: every member is unpacked in memory,
// one at a time in directory order, and handed to the facade's member check.
#pragma once

#include <functional>

#include <string>

#include "archive/file_type.h"

namespace zefo {

constexpr int32_t kMaxScannedArchiveBytes = 5242880;

// What could not be looked at: a member's name (empty for the archive itself) and why
// ("MaxFileSize": the archive is over the limit; "Encrypted": the member is encrypted).
using ArchiveSkipFn = std::function<void(const std::string& member, const char* reason)>;

// False when the archive layer failed (damaged directory, truncated member, unreadable
// file): the caller ends its checks of the file there. Archives over the limit and files of
// no known kind are passed over (true); skipped hears of what was not looked at.
bool ScanArchive(Cls_GetFileType& archive, const std::string& path, const ArchiveSkipFn& skipped = nullptr);

}  // namespace zefo
