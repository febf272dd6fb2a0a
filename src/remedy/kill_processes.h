// Ending the programs that run a file before it is deleted or quarantined.
#pragma once

#include <string>

#include "platform/processes.h"

namespace zefo {

// Ends every process whose program file is the very file at path (not merely a file of the
// same name elsewhere), never this program's own process. Errors are ignored. Returns how
// many processes were ended.
int KillProcessesByName(Processes& processes, const std::string& path);

}  // namespace zefo
