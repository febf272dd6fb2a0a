// DOS attributes of host files: the FAT attribute byte on FAT mounts (through the FAT
// ioctls), the user.DOSATTRIB extended attribute elsewhere (the text "0x<hex>" that Wine and
// Samba write), and the mode bits when neither is available.
#pragma once

#include <sys/stat.h>

#include <cstdint>
#include <string>

namespace zefo {

// Attributes of the entry at host_path, whose stat (following links) is st. `name` is the
// entry's own name (a leading dot marks it hidden when nothing is stored).
uint32_t ReadDosAttributes(const std::string& host_path, const struct stat& st, bool on_fat,
                           const std::string& name);

// Stores the attr::kStorable bits; the read-only bit also clears or restores the write bits.
bool WriteDosAttributes(const std::string& host_path, const struct stat& st, bool on_fat,
                        uint32_t attributes);

}  // namespace zefo
