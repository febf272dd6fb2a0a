/*
 * Cuts a length-prefixed stream into data pieces for on_data. The bytes of a partial header and
 * the count of a chunk's unread bytes carry over between calls, so the input may be split
 * anywhere.
 */
#include "service/stream_framing.h"

namespace zefo {

StreamFraming::Status StreamFraming::Feed(std::string_view in, size_t* consumed,
                                          const std::function<void(std::string_view)>& on_data) {
  size_t pos = 0;
  while (pos < in.size()) {
    if (chunk_left_ > 0) {
      const size_t n = std::min<size_t>(chunk_left_, in.size() - pos);
      on_data(in.substr(pos, n));
      pos += n;
      chunk_left_ -= static_cast<uint32_t>(n);
      continue;
    }
    // A header can span calls; its bytes gather in header_ until four are held.
    header_[header_have_++] = static_cast<uint8_t>(in[pos++]);
    if (header_have_ < 4) continue;
    header_have_ = 0;
    const uint32_t length = (uint32_t{header_[0]} << 24) | (uint32_t{header_[1]} << 16) |
                            (uint32_t{header_[2]} << 8) | header_[3];
    if (length == 0) {
      *consumed = pos;
      return Status::kEnd;
    }
    // Subtracting instead of adding avoids overflow: with max 10 and total 8, a length of 3 is
    // refused.
    if (length > max_length_ - total_) {
      *consumed = pos;
      return Status::kTooLong;
    }
    total_ += length;
    chunk_left_ = length;
  }
  *consumed = pos;
  return Status::kMore;
}

}  // namespace zefo
