/*
 * Encodes and incrementally decodes the start request. Feed appends to a buffer capped at
 * kMaxInstanceRequestBytes and reparses the whole buffer on each call, so Parse may answer kMore
 * at any cut point and kDone only when the buffer ends exactly after the last comma. ReadNumber
 * enforces one decimal spelling for both the count and each length.
 */
#include "platform/linux/instance_request.h"

namespace zefo {
namespace {

constexpr std::string_view kMagic = "zefo-start ";

// Reads a decimal number of at most 7 digits ending at `end`; false when there is none.
// `*complete` is false when the bytes stop before `end` is seen.
bool ReadNumber(std::string_view s, size_t* pos, char end, size_t* value, bool* complete) {
  size_t p = *pos, n = 0;
  *complete = false;
  while (p < s.size() && s[p] >= '0' && s[p] <= '9') {
    // An eighth digit fails, which keeps n below 10,000,000 and far from overflow.
    if (p - *pos >= 7) return false;
    n = n * 10 + static_cast<size_t>(s[p] - '0');
    ++p;
  }
  // Digits that run to the end of the buffer may continue, so there is no verdict yet.
  if (p == s.size()) return true;  // more to come
  if (p == *pos || s[p] != end) return false;
  // A leading zero is refused, so "02" is broken while a lone "0" is a valid count.
  if (p - *pos > 1 && s[*pos] == '0') return false;  // one spelling of each number
  *complete = true;
  *value = n;
  *pos = p + 1;
  return true;
}

}  // namespace

std::string EncodeInstanceRequest(const std::vector<std::string>& args) {
  std::string out(kMagic);
  out += std::to_string(args.size()) + "\n";
  for (const std::string& a : args) out += std::to_string(a.size()) + ":" + a + ",";
  return out;
}

InstanceRequestDecoder::State InstanceRequestDecoder::Feed(std::string_view bytes) {
  if (state_ != State::kMore) {
    // Once the state is done or broken it sticks; an empty feed leaves it unchanged.
    if (!bytes.empty()) state_ = State::kBroken;
    return state_;
  }
  if (buffer_.size() + bytes.size() > kMaxInstanceRequestBytes) return state_ = State::kBroken;
  buffer_.append(bytes);
  return state_ = Parse();
}

InstanceRequestDecoder::State InstanceRequestDecoder::Parse() {
  const std::string_view s = buffer_;
  const size_t head = std::min(s.size(), kMagic.size());
  if (s.substr(0, head) != kMagic.substr(0, head)) return State::kBroken;
  if (s.size() <= kMagic.size()) return State::kMore;
  size_t pos = kMagic.size(), count = 0;
  bool complete = false;
  if (!ReadNumber(s, &pos, '\n', &count, &complete)) return State::kBroken;
  if (!complete) return State::kMore;
  if (count > kMaxInstanceRequestArgs) return State::kBroken;
  std::vector<std::string> args;
  for (size_t i = 0; i < count; ++i) {
    size_t length = 0;
    if (!ReadNumber(s, &pos, ':', &length, &complete)) return State::kBroken;
    if (!complete) return State::kMore;
    // A length beyond the buffered bytes waits for more, unless it could never fit under the byte
    // cap.
    if (length > s.size() - pos) {
      return length > kMaxInstanceRequestBytes ? State::kBroken : State::kMore;
    }
    if (s.size() - pos == length) return State::kMore;  // its comma is still to come
    if (s[pos + length] != ',') return State::kBroken;
    args.emplace_back(s.substr(pos, length));
    pos += length + 1;
  }
  // Bytes after the last netstring make the request broken; for example, the "x" after "2:ab,".
  if (pos != s.size()) return State::kBroken;
  args_ = std::move(args);
  return State::kDone;
}

}  // namespace zefo
