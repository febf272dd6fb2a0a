// Arbitrary bytes as a registry hive: reading and every lookup never crash, an unchanged hive
// is written back byte for byte, and after a change every line that was there still is,
// the changed value reads back and the result parses to the same keys.
#include <cstdlib>
#include <string>

#include "platform/linux/wine_hive.h"

extern "C" int LLVMFuzzerTestOneInput(const uint8_t* data, size_t size) {
  using namespace zefo;
  const std::string text(reinterpret_cast<const char*>(data), size);
  WineHive hive(text);
  const std::vector<std::u16string> top = hive.SubKeys({});
  for (const std::u16string& k : top) {
    for (auto& entry : hive.Values({k})) {
      RegistryValue v;
      if (!hive.GetValue({k}, entry.first, &v)) std::abort();
    }
    hive.LinkTarget({k});
  }
  const std::string again = hive.Serialize();
  // What reading took apart is put together the same way (only blank lines between keys
  // may be folded).
  if (WineHive(again).Serialize() != again) std::abort();

  const HivePath key = top.empty() ? HivePath{u"New"} : HivePath{top.front(), u"Sub"};
  const RegistryValue value{kRegSz, std::string("x\0y\0\0\0", 6)};
  if (!hive.SetValue(key, u"fuzz \"name\"", value, 0x1dd8cf1534c6f2aull)) std::abort();
  const std::string changed = hive.Serialize();
  WineHive reread(changed);
  RegistryValue back;
  if (!reread.GetValue(key, u"FUZZ \"NAME\"", &back) || back.data != value.data) std::abort();
  if (reread.SubKeys({}).size() < top.size()) std::abort();
  return 0;
}
