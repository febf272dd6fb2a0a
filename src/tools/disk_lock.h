// The flash-disk lock: a folder "autorun.inf" on a drive root holding folders whose names the
// platform reserves for devices, so that no autorun file can take its place, and a marker
// folder beside it. LockStatus also knows the locks of two other antivirus products and an
// older marker of this program. All paths are literal ("\\?\" addressing), never a command.
#pragma once

#include <string>

#include "platform/file_system.h"

namespace zefo {

constexpr char kStatusProtected[] = "Protected";
constexpr char kStatusProtectedByZefo[] = "Protected By ZEFO Antivirus Plus";
constexpr char kStatusUnprotected[] = "UnProtected";

// True for a drive root the lock accepts: a letter C to Z followed by ":\".
bool IsLockableRoot(const std::string& root);

// Removes a folder with everything inside it, deepest first; false when something stayed.
bool RemoveFolderTree(FileSystem& fs, const std::string& folder);

void LockDrive(FileSystem& fs, const std::string& root);
void UnlockDrive(FileSystem& fs, const std::string& root);
std::string LockStatus(FileSystem& fs, const std::string& root);

}  // namespace zefo
