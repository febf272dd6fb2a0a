// INSTREAM's chunk framing: each chunk is a 4-byte big-endian length and that many bytes; a
// zero length ends the stream. The framer takes bytes as they arrive, in any split.
#pragma once

#include <cstddef>
#include <cstdint>
#include <functional>
#include <string_view>

namespace zefo {

class StreamFraming {
 public:
  // A stream of more than max_length data bytes is refused.
  explicit StreamFraming(uint64_t max_length) : max_length_(max_length) {}

  enum class Status {
    kMore,     // every byte taken; the stream goes on
    kEnd,      // the zero-length chunk came; *consumed bytes taken, the rest is not the stream's
    kTooLong,  // a chunk would take the stream past max_length
  };
  // Takes bytes of the stream; data bytes go to on_data in order, in pieces.
  Status Feed(std::string_view in, size_t* consumed, const std::function<void(std::string_view)>& on_data);

  uint64_t total() const { return total_; }

 private:
  const uint64_t max_length_;
  uint64_t total_ = 0;      // data bytes so far
  uint32_t chunk_left_ = 0;  // data bytes of the current chunk still to come
  uint8_t header_[4] = {};
  int header_have_ = 0;
};

}  // namespace zefo
