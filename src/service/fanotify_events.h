// The records fanotify hands a listener, read out of the bytes of one read(2): bounds first,
// then fields. Records of another metadata version or a length that does not fit end the
// parse; the descriptors of the records taken are the caller's to answer and close.
#pragma once

#include <cstddef>
#include <cstdint>
#include <vector>

namespace zefo {

struct FanotifyEvent {
  uint64_t mask = 0;
  int fd = -1;  // -1 (FAN_NOFD) for a queue overflow
  int32_t pid = 0;
};

// Appends the records of buf[0, size) to *events; returns the bytes they took. A short or
// malformed record stops the parse there (*malformed is set when it is not just short).
size_t ParseFanotifyEvents(const uint8_t* buf, size_t size, std::vector<FanotifyEvent>* events, bool* malformed);

}  // namespace zefo
