// SCANROWS, the service's own command for zefo-cli scan --service: a walk with the client's
// options and entry point, every detection row (archive members by their own path) and the
// counts, so that the command line prints what it prints when it scans itself.
//
//   zSCANROWS OPTIONS PATH\0     OPTIONS: the nine option digits, then f (file) or r (real time)
// Replies, each ending with the command's terminator:
//   ROW SIZE NAMELENGTH:NAMEPATH   one detection row; PATH is a host path (members: "|> NAME")
//   SKIP SIZE LENGTH:REASONPATH    a file (or member) the checks could not finish
//   EXCLUDED PATH                  a file or folder the exclusions leave out
//   ERROR TEXT                     the target could not be scanned
//   SUMMARY SCANNED IGNORED EXCLUDED  the last line
#pragma once

#include <string>

#include "service/path_scan.h"

namespace zefo {

// Runs SCANROWS with its argument (OPTIONS PATH) on the calling thread, which already has the
// client's identity.
void ScanRows(const ScanScope& scope, const std::string& argument);

// The argument of a SCANROWS request for these options (ck(1)..ck(9)), entry ('f' or 'r') and
// host path.
std::string ScanRowsArgument(const Settings& options, char entry, const std::string& host_path);

// One ROW or SKIP reply line's parts; false when the line is neither.
bool ParseRowLine(const std::string& line, std::string* size, std::string* name, std::string* path,
                  bool* skipped = nullptr);

}  // namespace zefo
