// What the scans walk: the drive list of a full scan (fixed, then removable, then optical
// drives, each group C to Z) with the disk-lock rows beside it, the three quick-scan
// folders, and the one-folder file listing of the start-up folders.
#pragma once

#include <array>
#include <functional>
#include <string>
#include <vector>

#include "detection/detection_record.h"
#include "platform/file_system.h"
#include "scan/result_list.h"

namespace zefo {

// The lock status text of a drive root, shown in the disk-lock list.
using LockStatusFn = std::function<std::string(const std::string& root)>;

// Roots "X:\" to scan, in order. When dlock is given, its rows are rebuilt: one per fixed
// and removable drive (root, lock status); optical drives get no row. Network drives, RAM
// disks and unknown types are neither listed nor scanned.
std::vector<std::string> BuildDriveList(FileSystem& fs, ResultList* dlock = nullptr,
                                        const LockStatusFn& lock_status = nullptr);

// The program files folder, the Windows folder, the documents folder, then the user's
// Downloads and Desktop folders (where downloaded files land); empty text for a folder the
// platform cannot name.
std::vector<std::string> BuildQuickTargets(FileSystem& fs);

// The files listed by ListFolderFiles at most; a folder with more gives none.
constexpr int kFolderListingLimit = 1001;

// Fills list with the full paths of the files directly inside folder and returns their
// count; 0 (and an empty list) when the folder cannot be listed or holds more than
// kFolderListingLimit files. Yields after each entry.
int ListFolderFiles(FileSystem& fs, const std::string& folder, std::vector<std::string>* list,
                    const YieldHook& yield = nullptr);

}  // namespace zefo
