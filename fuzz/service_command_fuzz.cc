// The clamd command framing and parser on arbitrary bytes: frames stay inside the buffer and
// the limit, and a parsed path command's argument is the text after its name.
#include <cstddef>
#include <cstdint>
#include <cstdlib>
#include <string_view>

#include "service/command.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo;
  if (size < 1) return 0;
  const size_t max = 1 + data[0] % 64;
  std::string_view buf(reinterpret_cast<const char*>(data) + 1, size - 1);
  while (!buf.empty()) {
    const CommandFrame f = NextCommandFrame(buf, max, (data[0] & 0x80) != 0);
    if (f.status != CommandFrame::kComplete) break;
    if (f.consumed == 0 || f.consumed > buf.size() || f.consumed > max + 1) abort();
    if (f.text_begin + f.text_length > f.consumed) abort();
    const Command c = ParseCommand(buf.substr(f.text_begin, f.text_length), f.framing);
    if (c.argument.size() >= f.text_length && !c.argument.empty()) abort();
    buf.remove_prefix(f.consumed);
  }
  return 0;
}
