// The machine on Linux: a Wine-style prefix folder whose dosdevices/<letter>: links name the
// host folders of the drives (c: -> ../drive_c, z: -> /).
#pragma once

#include <array>
#include <string>
#include <vector>

#include "platform/status.h"

namespace zefo {

// The prefix folder: the given one, else $WINEPREFIX, else zefo/machine under the user's
// data folder ($XDG_DATA_HOME, or ~/.local/share).
std::string ChoosePrefixFolder(const std::string& given);

// A shell folder of the prefix's user (its name in drive_c/users/USER) and the host folder it
// stands for (empty: a folder of the prefix's own).
struct ShellFolder {
  std::string name, host;
};
// The user's shell folders as Wine links them: Documents, Desktop, Downloads, Music, Pictures
// and Videos, each to its XDG user folder (user-dirs.dirs in $XDG_CONFIG_HOME, else
// ~/.config; the defaults ~/Documents, ...) when that folder exists and is not the home
// folder itself.
std::vector<ShellFolder> UserShellFolders();

// Creates a minimal prefix (drive_c with the usual special folders and the user's shell
// folders, dosdevices with c: and z:) when the folder holds no dosdevices yet. In an existing
// prefix only a missing shell folder is made, and one that this program made empty before
// links were made (no Wine ever updated the prefix) becomes its link.
Status EnsurePrefix(const std::string& prefix, const std::vector<ShellFolder>& shell_folders);
inline Status EnsurePrefix(const std::string& prefix) { return EnsurePrefix(prefix, UserShellFolders()); }

// The user folder name inside drive_c/users.
std::string PrefixUserName();

// Host folder of each drive letter (index 0 = A), canonical, empty where no link exists.
using DriveRoots = std::array<std::string, 26>;
DriveRoots ReadDriveRoots(const std::string& prefix);

}  // namespace zefo
