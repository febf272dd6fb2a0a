// Arbitrary bytes as the clean-file cache on disk: loading never crashes, and whatever was
// there, a save afterwards keeps what was learned.
#include <cstdlib>
#include <string>

#include "history/clean_file_cache.h"
#include "platform/fake/fake_file_locks.h"
#include "platform/fake/fake_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FakeFileSystem fs;
  zefo::FakeFileLocks locks;
  const std::string path = "C:\\cache\\clean-files.cache";
  fs.PutFile(path, std::string(reinterpret_cast<const char*>(data), size));
  {
    zefo::CleanFileCache cache(&fs, &locks, path, 20000);
    cache.KnownClean("a file");
    cache.RememberClean("learned");
    if (!cache.Save()) std::abort();
  }
  if (!zefo::CleanFileCache(&fs, &locks, path, 20000).KnownClean("learned")) std::abort();
  return 0;
}
