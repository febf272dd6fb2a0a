// The user's exclusions, AppFolder\Exclusions.txt: one item a line, as the user wrote it: a
// folder or a file (a host path such as /home/ann/vm, or a machine path such as C:\games), or
// every file of an extension ("*.iso").
#pragma once

#include <string>
#include <vector>

#include "core/file_access.h"
#include "core/exclusions.h"

namespace zefo {

// The file's machine path in an AppFolder.
std::string ExclusionListPath(const std::string& app_folder);

// The items of the file, in order, blank lines dropped; none when it is missing.
std::vector<std::string> ReadExclusionItems(FileAccess& fa, const std::string& app_folder);
// Rewrites the file whole; false when it cannot be written.
bool WriteExclusionItems(FileAccess& fa, const std::string& app_folder, const std::vector<std::string>& items);

// The item as it is kept: a host path ("/..."), a machine path ("X:\..."), or "*.EXT", tidied
// (no doubled or trailing separators); empty when it is none of them.
std::string TidyExclusionItem(const std::string& item);

// The items as host paths (machine paths mapped by the file system), added to *into.
void AddExclusionItems(FileSystem& fs, const std::vector<std::string>& items, Exclusions* into);

}  // namespace zefo
