// Decodes one raw Deflate (RFC 1951) or Deflate64 stream held whole in memory, in place.
#pragma once

#include <cstdint>
#include <vector>

#include "core/message_sink.h"

namespace zefo {

using Bytes = std::vector<uint8_t>;

// The message shown when a block's code tables cannot be built.
constexpr char kTreeCreationMessage[] = "Error in tree creation (Static)";

struct InflateResult {
  // Failures that end decoding and that the caller must act on (it stops unpacking).
  enum class Failure {
    kNone,
    kInputEnd,       // bits were needed past the end of the input
    kOutputFull,     // more output than the expected size
    kDistanceFar,    // a distance before the first output byte
    kBadSymbol,      // a length or distance symbol outside the tables
  };
  // 0 decoded; -1 a block of type 3, or a stored block running past the input or output;
  // -2 a stored block whose length and complement disagree (it is still copied).
  int16_t code = 0;
  Failure failure = Failure::kNone;
  // The code tables could not be built: the message was shown, the buffer is as given.
  bool tree_error = false;
  bool failed() const { return failure != Failure::kNone; }
};

// Decodes buffer (the compressed member) into at most last_index + 1 bytes and puts the
// bytes produced into buffer (exactly as many as were produced), except after a tree
// error, which leaves buffer as it was. Output is grown as it is produced: nothing is
// allocated from last_index alone. Deflate64 (ZIP method 9): a 64 KiB window reach, and
// length code 285 followed by 16 bits v meaning a length of v + 3.
InflateResult Inflate(Bytes& buffer, int32_t last_index, bool deflate64, MessageSink* messages);

}  // namespace zefo
