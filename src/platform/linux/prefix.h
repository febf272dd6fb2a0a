// The machine on Linux: a Wine-style prefix folder whose dosdevices/<letter>: links name the
// host folders of the drives (c: -> ../drive_c, z: -> /).
#pragma once

#include <array>
#include <string>

#include "platform/status.h"

namespace zefo {

// The prefix folder: the given one, else $WINEPREFIX, else zefo/machine under the user's
// data folder ($XDG_DATA_HOME, or ~/.local/share).
std::string ChoosePrefixFolder(const std::string& given);

// Creates a minimal prefix (drive_c with the usual special folders, dosdevices with c: and
// z:) when the folder holds no dosdevices yet; an existing prefix is left as it is.
Status EnsurePrefix(const std::string& prefix);

// The user folder name inside drive_c/users.
std::string PrefixUserName();

// Host folder of each drive letter (index 0 = A), canonical, empty where no link exists.
using DriveRoots = std::array<std::string, 26>;
DriveRoots ReadDriveRoots(const std::string& prefix);

}  // namespace zefo
