// The extension filter of scans ("Filter by Extention"): a plain substring test of the
// path's last three characters against the scan extension list.
#pragma once

#include <string_view>

#include "core/path_text.h"

namespace zefo {

constexpr char kScanExtensionList[] =
    "SYS LNK VBE HTM HTT EXE DLL VBS VMX TML .DB COM SCR BAT INF TML CMD TXT PIF MSI BMP";

inline bool PassesExtensionFilter(std::string_view path) { return ExtensionInList(path, kScanExtensionList); }

}  // namespace zefo
