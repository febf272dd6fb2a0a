// SCANROWS, the service's own command for zefo-cli scan --service: a walk with the client's
// options and entry point, every detection row (archive members by their own path) and the
// counts, so that the command line prints what it prints when it scans itself.
//
//   zSCANROWS OPTIONS [STAGE...] PATH\0
//     OPTIONS: the nine option digits, then f (file) or r (real time)
//     STAGE: the command line's --max-filesize=N, --max-scansize=N, --max-recursion=N,
//     --max-files=N, --max-scantime=N, --alert-encrypted, --all-match; a limit only lowers the
//     service's own
// Replies, each ending with the command's terminator:
//   ROW SIZE NAMELENGTH:NAMEPATH   one detection row; PATH is a host path (members: "|> NAME")
//   SKIP SIZE LENGTH:REASONPATH    a file (or member) the checks could not finish
//   EXCLUDED PATH                  a file or folder the exclusions leave out
//   ERROR TEXT                     the target could not be scanned
//   SUMMARY SCANNED IGNORED EXCLUDED  the last line
#pragma once

#include <string>
#include <vector>

#include "service/path_scan.h"

namespace zefo {

// Runs SCANROWS with its argument (OPTIONS [STAGE...] PATH) on the calling thread, which
// already has the client's identity.
void ScanRows(const ScanScope& scope, const std::string& argument);

// The argument of a SCANROWS request for these options (ck(1)..ck(9)), entry ('f' or 'r'),
// the command line's stage options as given and host path.
std::string ScanRowsArgument(const Settings& options, char entry, const std::string& host_path,
                             const std::vector<std::string>& stage_options = {});

// A SCANROWS request's parts: the stage options are the service's with the request's over
// them, each limit the lower of the two (0: none). False for an argument of another form.
struct ScanRowsRequest {
  Settings options;
  Entry entry = Entry::kFile;
  StageOptions stage;
  std::string path;
};
bool ParseScanRowsArgument(const std::string& argument, const StageOptions& service, ScanRowsRequest* out);

// One ROW or SKIP reply line's parts; false when the line is neither.
bool ParseRowLine(const std::string& line, std::string* size, std::string* name, std::string* path,
                  bool* skipped = nullptr);

}  // namespace zefo
