// zefo-cli scan --service: the walk and the checks done by a running zefod (SCANROWS), its
// rows and counts handed back one by one as the service sends them.
#pragma once

#include <cstdint>
#include <functional>
#include <string>

namespace zefo {

// The local socket of an installed service.
constexpr char kDefaultServiceSocket[] = "/run/zefo/zefod.sock";

struct ServiceRow {
  bool skipped = false;  // a file not fully scanned: name is the reason
  std::string name, size;
  std::string host_path;  // an archive member's with "|> " and its name
};

// Sends one SCANROWS request (its argument) to the service at socket_path. Rows go to on_row as
// they arrive; false with *error when the service cannot be reached, refuses the target or
// ends before its summary.
struct ServiceCounts {
  uint64_t scanned = 0, ignored = 0, excluded = 0;
};
// on_excluded: each file or folder (host path) the service's exclusions left out.
bool ScanThroughService(const std::string& socket_path, const std::string& argument,
                        const std::function<void(const ServiceRow&)>& on_row,
                        const std::function<void(const std::string& host_path)>& on_excluded, ServiceCounts* counts,
                        std::string* error);

}  // namespace zefo
