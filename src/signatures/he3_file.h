// HE3 over whole files: read the source, encode or decode it, replace the destination.
#pragma once

#include <string>

#include "core/file_access.h"
#include "core/he3.h"

namespace zefo {

// Outcome of a file operation: a rejection or failure carries a source text and a message.
// A missing source fails before anything is touched ("Source file does not exist").
// On failure the destination is left as it was.
He3Status EncodeFile(FileAccess& fa, const std::string& source, const std::string& destination);
// As EncodeFile; a destination marked read-only is made writable first.
He3Status DecodeFile(FileAccess& fa, const std::string& source, const std::string& destination);

}  // namespace zefo
