// The command line's options for the unpacker's limits and alerts, as clamscan's:
// --max-filesize=N, --max-scansize=N (sizes take K or M), --max-recursion=N, --max-files=N,
// --max-scantime=N (milliseconds), --alert-encrypted (and --alert-encrypted-archive).
#pragma once

#include <string>

#include "core/scan_stage.h"

namespace zefo {

// Whether arg is one of these options.
bool IsStageOption(const std::string& arg);
// Sets the option arg over *options; false with *error for a bad value.
bool SetStageOption(const std::string& arg, StageOptions* options, std::string* error);
// A count or a size ("100", "20K", "400M"); false when it is none, or above max.
bool ParseLimitValue(const std::string& text, bool sized, int64_t max, int64_t* out);

}  // namespace zefo
