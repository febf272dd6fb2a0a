// Autorun files: by the word autorun in the (8.3) file name, the system attribute, and the
// keys of their [autorun] section.
#pragma once

#include <string>

#include "core/file_access.h"

namespace zefo {

// The file read as delimited text: items separated by commas or line ends, quotes removed
// from quoted items, leading blanks skipped, joined with nothing between them.
std::string DelimitedText(std::string_view bytes);

// short_path names the file whose bytes handle reads.
bool CheckAutorun(FileAccess& fa, const std::string& short_path, int32_t handle, int32_t size,
                  bool is_executable_image);

}  // namespace zefo
