/*
 * Walks the fanotify records in a read buffer, copying each header out with memcpy so that buffer
 * alignment does not matter.
 */
#include "service/fanotify_events.h"

#include <sys/fanotify.h>

#include <cstring>

namespace zefo {

size_t ParseFanotifyEvents(const uint8_t* buf, size_t size, std::vector<FanotifyEvent>* events, bool* malformed) {
  *malformed = false;
  size_t pos = 0;
  while (size - pos >= sizeof(fanotify_event_metadata)) {
    fanotify_event_metadata m;
    std::memcpy(&m, buf + pos, sizeof(m));
    // A record cut off by the buffer's end stops the parse without malformed; a wrong version or a
    // length below the header is malformed.
    if (m.vers != FANOTIFY_METADATA_VERSION || m.event_len < sizeof(m) || m.event_len > size - pos) {
      *malformed = m.vers != FANOTIFY_METADATA_VERSION || m.event_len < sizeof(m);
      break;
    }
    events->push_back({m.mask, m.fd, m.pid});
    pos += m.event_len;
  }
  return pos;
}

}  // namespace zefo
