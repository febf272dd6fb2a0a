// Arbitrary bytes as Links.ini: every address taken is a web address.
#include <cstdlib>

#include "app/web_links.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const zefo::WebLinks links = zefo::ParseWebLinks(std::string(reinterpret_cast<const char*>(data), size));
  for (const std::string* url : {&links.site, &links.social, &links.download}) {
    if (!zefo::IsWebAddress(*url)) std::abort();
  }
  return 0;
}
