// zefod.conf text of any bytes: parsed or refused with a line number, never more.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string>

#include "service/config.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::ServiceConfig config;
  std::string error;
  const bool ok = zefo::ParseServiceConfig(std::string(reinterpret_cast<const char*>(data), size), &config, &error);
  if (!ok && (error.empty() || error[0] < '1' || error[0] > '9')) abort();
  if (ok && (config.max_threads < 1 || config.stream_max_length < 1)) abort();
  return 0;
}
