// Loads a signature set — folders and files of ClamAV databases — into an IndexBuilder,
// with a report of every database file: its kind, the container's header, what it held by
// kind, and what was not loaded and why. A malformed line stops the load, naming its file
// and line, as clamscan refuses such a set.
#pragma once

#include <cstdint>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "knowledge/index_builder.h"

namespace zefo::knowledge {

struct LoadOptions {
  bool pua = false;  // load the PUA variants (.ndu .ldu .hdu .hsu .mdu .msu)
};

// One database file (or container) of the set.
struct DatabaseReport {
  std::string path;
  std::string kind;  // the extension: "ndb", "cvd", ...
  // A container's header: version, build time as written, seconds since 1970, builder.
  std::string version, build_time, builder;
  int64_t build_seconds = 0;
  bool official = false;  // a signed container's names carry no suffix
  std::map<std::string, uint64_t> counts;   // loaded, by kind
  std::map<std::string, uint64_t> skipped;  // not loaded or not run, by why
};

struct SetReport {
  std::vector<std::string> sources;
  std::vector<DatabaseReport> databases;
  std::vector<std::string> warnings;
};

struct LoadError {
  std::string file;
  int line = 0;  // 0: the file as a whole
  std::string message;
  std::string Text() const { return line ? file + ":" + std::to_string(line) + ": " + message : file + ": " + message; }
};

// Loads every source into builder. False with *error at the first fault.
bool LoadSet(const std::vector<std::string>& sources, const LoadOptions& options, IndexBuilder* builder,
             SetReport* report, LoadError* error);

// The report as the index keeps it, and back.
std::string EncodeReport(const SetReport& report);
SetReport DecodeReport(std::string_view text);

}  // namespace zefo::knowledge
