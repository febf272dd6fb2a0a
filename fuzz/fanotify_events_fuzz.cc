// fanotify's event records from arbitrary bytes: every record taken lies inside the buffer.
#include <cstdlib>
#include <vector>

#include "service/fanotify_events.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  std::vector<zefo::FanotifyEvent> events;
  bool malformed = false;
  const size_t used = zefo::ParseFanotifyEvents(data, size, &events, &malformed);
  if (used > size || (used == 0 && !events.empty())) std::abort();
  return 0;
}
