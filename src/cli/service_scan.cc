/*
 * Runs the client side of one SCANROWS request. It sends the request over the local socket, then
 * reads NUL-ended lines and passes each row or exclusion to its callback. A SUMMARY line adds its
 * counts and ends the scan with true. Any other line is stored as the error; when the stream ends
 * without a summary, the last such line is what gets reported.
 */
#include "cli/service_scan.h"

#include <sys/socket.h>
#include <unistd.h>

#include <cerrno>
#include <cstring>

#include "service/row_scan.h"
#include "service/local_client.h"

namespace zefo {

bool ScanThroughService(const std::string& socket_path, const std::string& argument,
                        const std::function<void(const ServiceRow&)>& on_row,
                        const std::function<void(const std::string& host_path)>& on_excluded, ServiceCounts* counts,
                        std::string* error) {
  // The request ends with a NUL, the same framing that the reply lines use.
  UniqueFd fd = SendToService(socket_path, "zSCANROWS " + argument + std::string(1, '\0'));
  if (!fd.valid()) {
    *error = "the scan service does not answer on " + socket_path + ": " + std::strerror(errno);
    return false;
  }
  std::string pending;
  // A read can stop in the middle of a line; pending keeps the tail until its NUL arrives.
  char buf[65536];
  for (;;) {
    const ssize_t n = recv(fd.get(), buf, sizeof(buf), 0);
    if (n < 0 && errno == EINTR) continue;
    if (n <= 0) break;
    pending.append(buf, static_cast<size_t>(n));
    size_t end;
    while ((end = pending.find('\0')) != std::string::npos) {
      const std::string line = pending.substr(0, end);
      pending.erase(0, end + 1);
      ServiceRow row;
      if (ParseRowLine(line, &row.size, &row.name, &row.host_path, &row.skipped)) {
        on_row(row);
      } else if (line.compare(0, 9, "EXCLUDED ") == 0) {
        on_excluded(line.substr(9));
      } else if (line.compare(0, 8, "SUMMARY ") == 0) {
        unsigned long long s = 0, i = 0, x = 0;
        // With fewer than two numbers the summary is rejected and reading stops, so the call
        // returns false; when only two numbers come, x stays 0.
        if (std::sscanf(line.c_str() + 8, "%llu %llu %llu", &s, &i, &x) < 2) break;
        counts->scanned += s;
        counts->ignored += i;
        counts->excluded += x;
        return true;
      } else {
        *error = line.compare(0, 6, "ERROR ") == 0 ? line.substr(6) : line;
      }
    }
  }
  if (error->empty()) *error = "the scan service ended the scan before its end";
  return false;
}

}  // namespace zefo
