// Arbitrary bytes as the clean-file cache on disk: loading never crashes, and whatever was
// there, a save afterwards keeps what was learned.
#include <unistd.h>

#include <cstdio>
#include <cstdlib>
#include <string>

#include "history/clean_file_cache.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  static const std::string folder = [] {
    char dir[] = "/tmp/zefo-cache-fuzz-XXXXXX";
    return std::string(mkdtemp(dir));
  }();
  const std::string path = folder + "/clean-files.cache";
  if (FILE* f = std::fopen(path.c_str(), "wb")) {
    std::fwrite(data, 1, size, f);
    std::fclose(f);
  }
  {
    zefo::CleanFileCache cache(path, 20000);
    cache.KnownClean("a file");
    cache.RememberClean("learned");
    if (!cache.Save()) std::abort();
  }
  if (!zefo::CleanFileCache(path, 20000).KnownClean("learned")) std::abort();
  return 0;
}
