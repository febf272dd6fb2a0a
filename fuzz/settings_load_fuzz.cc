// Arbitrary bytes as Setting.ini: every value loaded stays 0, 1 or 2.
#include <cstdlib>

#include "core/settings.h"
#include "platform/fake/fake_file_system.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  zefo::FakeFileSystem fs;
  fs.PutFile("C:\\Setting.ini", std::string(reinterpret_cast<const char*>(data), size));
  zefo::FileAccess fa(&fs);
  zefo::Settings s;
  // The result is ignored. Whatever LoadSettings leaves in s, full or partial, must still be in
  // range.
  zefo::LoadSettings(fa, "C:\\Setting.ini", &s);
  // Boxes are numbered from 1 to kOptionCount inclusive, not from zero.
  for (int box = 1; box <= zefo::kOptionCount; ++box) {
    if (s.Get(box) < 0 || s.Get(box) > 2) std::abort();
  }
  return 0;
}
