/*
 * Adds up a SetReport into one SetSummary. It counts signatures over every database, leaving out
 * allow and ignore kinds, and keeps the name, version and build time of the database with the
 * largest build_seconds.
 */
#include "knowledge/set_summary.h"

namespace zefo::knowledge {
namespace {

// Entries that clear or drop names rather than name anything.
bool NamesNothing(const std::string& kind) { return kind.rfind("allow", 0) == 0 || kind == "ignore"; }

// Gives a path's last component without its final extension, so "/var/lib/clamav/daily.cld" gives
// "daily". A leading dot is not an extension, so ".ign2" stays whole.
std::string Stem(const std::string& path) {
  const size_t slash = path.rfind('/');
  std::string name = slash == std::string::npos ? path : path.substr(slash + 1);
  const size_t dot = name.rfind('.');
  if (dot != std::string::npos && dot > 0) name.resize(dot);
  return name;
}

}  // namespace

SetSummary SummariseSet(const SetReport& report) {
  SetSummary s;
  const DatabaseReport* newest = nullptr;
  for (const DatabaseReport& d : report.databases) {
    ++s.databases;
    for (const auto& [kind, n] : d.counts) {
      if (!NamesNothing(kind)) s.signatures += n;
    }
    // The test is strictly greater, so among databases built in the same second the first one
    // listed stays newest.
    if (!newest || d.build_seconds > newest->build_seconds) newest = &d;
  }
  if (newest) {
    s.newest_name = Stem(newest->path);
    s.newest_version = newest->version;
    s.newest_seconds = newest->build_seconds;
  }
  return s;
}

}  // namespace zefo::knowledge
