// The Clock over the host's realtime clock.
#pragma once

#include "platform/clock.h"

namespace zefo {

class LinuxClock : public Clock {
 public:
  int64_t NowUnixMs() override;
};

}  // namespace zefo
