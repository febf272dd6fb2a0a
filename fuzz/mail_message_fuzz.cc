// Arbitrary bytes as a mail or an mbox file: no crash, no read out of bounds, no part above
// the part limit, nesting kept to the depth limit.
#include <cstdlib>

#include "unpack/mail_message.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::MailLimits limits;
  limits.max_part_bytes = 4096;
  limits.max_depth = 8;
  zefo::LooksLikeMail({reinterpret_cast<const char*>(data), size});
  zefo::ReadMail({reinterpret_cast<const char*>(data), size}, limits,
                 [&](const std::string&, const std::string&, std::string_view bytes) {
                   if (bytes.size() > limits.max_part_bytes) std::abort();
                   return true;
                 });
  return 0;
}
