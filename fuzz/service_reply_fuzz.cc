// The service's own reply lines as its clients read them (SCANROWS rows, on-access
// detections), from arbitrary bytes: what is taken lies inside the line, and what the
// writer makes is read back as written.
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
  return 0;
}
