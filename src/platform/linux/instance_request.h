// What a later start of the desktop program hands to the one that runs: its arguments, as
// "zefo-start N\n" and then N netstrings ("LEN:BYTES,", LEN in decimal). The decoder takes
// the bytes as they arrive and says whether the request is whole, needs more, or is broken.
#pragma once

#include <string>
#include <string_view>
#include <vector>

namespace zefo {

constexpr size_t kMaxInstanceRequestBytes = 1 << 20;
constexpr size_t kMaxInstanceRequestArgs = 4096;

std::string EncodeInstanceRequest(const std::vector<std::string>& args);

class InstanceRequestDecoder {
 public:
  enum class State { kMore, kDone, kBroken };
  // Adds bytes; bytes after a whole request make it broken.
  State Feed(std::string_view bytes);
  State state() const { return state_; }
  // The arguments, once kDone.
  const std::vector<std::string>& args() const { return args_; }

 private:
  State Parse();

  std::string buffer_;
  std::vector<std::string> args_;
  State state_ = State::kMore;
};

}  // namespace zefo
