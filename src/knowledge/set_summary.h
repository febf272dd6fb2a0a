// What a loaded signature set amounts to, as a desktop program shows it in one line: how many
// signatures it holds and which of its databases is the newest (its version and date).
#pragma once

#include <cstdint>
#include <string>

#include "knowledge/set_loader.h"

namespace zefo::knowledge {

struct SetSummary {
  uint64_t signatures = 0;  // every loaded signature; allow and ignore entries do not count
  size_t databases = 0;
  // The database built last (a container's build time, else the file's modification time):
  std::string newest_name;     // its file name without the extension ("daily", "local")
  std::string newest_version;  // a container's version; empty for a plain file
  int64_t newest_seconds = 0;  // seconds since 1970 (UTC)
};

SetSummary SummariseSet(const SetReport& report);

}  // namespace zefo::knowledge
