// Arbitrary bytes from a peer of the desktop program's start socket, in pieces as they may
// arrive: a request decoded whole is the same when encoded again, and fed whole it decodes
// the same way.
#include <cstdlib>

#include "platform/linux/instance_request.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using zefo::InstanceRequestDecoder;
  const std::string bytes(reinterpret_cast<const char*>(data), size);
  InstanceRequestDecoder pieces;
  InstanceRequestDecoder::State state = InstanceRequestDecoder::State::kMore;
  for (size_t i = 0; i < bytes.size(); i += 7) state = pieces.Feed(std::string_view(bytes).substr(i, 7));
  InstanceRequestDecoder whole;
  const InstanceRequestDecoder::State once = whole.Feed(bytes);
  if ((state == InstanceRequestDecoder::State::kDone) != (once == InstanceRequestDecoder::State::kDone)) std::abort();
  if (once == InstanceRequestDecoder::State::kDone) {
    if (pieces.args() != whole.args()) std::abort();
    if (zefo::EncodeInstanceRequest(whole.args()) != bytes) std::abort();
  }
  return 0;
}
