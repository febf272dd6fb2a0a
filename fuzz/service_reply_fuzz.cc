// The service's own reply lines as its clients read them (SCANROWS rows, on-access
// detections) and the SCANROWS request's argument as the service reads it, from arbitrary
// bytes: what is taken lies inside the line, a request never raises the service's limits,
// and what the writer makes is read back as written.
#include <cstdlib>
#include <string>

#include "service/on_access_subscriber.h"
#include "service/row_scan.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string line(reinterpret_cast<const char*>(data), size);
  std::string s, n, p;
  bool skipped = false;
  if (zefo::ParseRowLine(line, &s, &n, &p, &skipped) && (n.empty() || n.size() + p.size() > line.size())) std::abort();
  zefo::OnAccessDetection d;
  if (zefo::ParseOnAccessLine(line, &d)) {
    zefo::OnAccessDetection again;
    if (!zefo::ParseOnAccessLine(zefo::OnAccessLine(d), &again) || again.host_path != d.host_path ||
        again.name != d.name || again.action != d.action || again.denied != d.denied) {
      std::abort();
    }
  }
  const zefo::StageOptions service;
  zefo::ScanRowsRequest request;
  if (zefo::ParseScanRowsArgument(line, service, &request)) {
    const zefo::ScanLimits& l = request.stage.limits;
    if (request.path.size() > line.size() || line.compare(line.size() - request.path.size(), std::string::npos,
                                                          request.path) != 0) {
      std::abort();
    }
    if (l.max_file_size > service.limits.max_file_size || l.max_scan_size > service.limits.max_scan_size ||
        l.max_files > service.limits.max_files || l.max_recursion > service.limits.max_recursion ||
        l.max_scan_time_ms > service.limits.max_scan_time_ms) {
      std::abort();
    }
    const char entry = request.entry == zefo::Entry::kRealTime ? 'r' : 'f';
    zefo::ScanRowsRequest again;
    if (request.path.compare(0, 2, "--") != 0 &&
        (!zefo::ParseScanRowsArgument(zefo::ScanRowsArgument(request.options, entry, request.path), service, &again) ||
         again.path != request.path || again.entry != request.entry)) {
      std::abort();
    }
  }
  return 0;
}
