// Arbitrary bytes as a quarantine file, its name's length prefix taken from the first byte:
// listing and restoring never crash, and a restore that succeeds removes the quarantine file.
#include <cstdio>
#include <cstdlib>

#include "core/file_helpers.h"
#include "platform/fake/fake_file_system.h"
#include "remedy/quarantine_store.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  if (size < 1) return 0;
  zefo::FakeFileSystem fs;
  char name[64];
  std::snprintf(name, sizeof(name), "C:\\app\\Quarantine\\%04ua.exeABCDEFGH.ZF-QUAR", static_cast<unsigned>(data[0]));
  fs.PutFile(name, std::string(reinterpret_cast<const char*>(data + 1), size - 1));
  fs.PutFile("C:\\app\\Quarantine\\readme.txt", "x");
  zefo::FileAccess fa(&fs);
  zefo::QuarantineStore store(&fa, "C:\\app");
  if (store.LoadQuarantineList().size() > 1) std::abort();  // readme.txt ends the list
  const bool restored = store.RestoreQuarantined(name, "C:\\restored.bin");
  if (restored == zefo::FileExists(fs, name)) std::abort();
  return 0;
}
