// Arbitrary bytes as a web page: its normalised texts, script blocks and data: URIs, and
// the typing of its first bytes.
#include <cstdlib>

#include "unpack/content_kind.h"
#include "unpack/html_normalise.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  const std::string_view page(reinterpret_cast<const char*>(data), size);
  const zefo::NormalisedHtml n = zefo::NormaliseHtml(page);
  // Lower-casing and squeezing never grow the text beyond the UTF-8 of its references.
  if (n.nocomment.size() > size || n.scripts.size() > 2 * size + 1) std::abort();
  zefo::ForEachScript(page, [](const std::string&, std::string_view) { return true; });
  zefo::ForEachDataUri(page, 4096, [](const std::string&, std::string_view bytes) {
    if (bytes.size() > 4096) std::abort();
    return true;
  });
  zefo::KindOfContent(page);
  return 0;
}
