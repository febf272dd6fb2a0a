// Counts the bytes a benchmark program holds on the heap, to report peak memory of a step.
#pragma once

#include <cstddef>

namespace zefo::bench {

// Bytes allocated now, and the most held at once since the last ResetPeak().
size_t LiveBytes();
size_t PeakBytes();
void ResetPeak();

}  // namespace zefo::bench
