// The registry calls the system tools and the shell integration make: roots named by short
// texts, 32-bit numbers and UTF-16 strings, and no reported failure. A failed call leaves
// the registry as it was and gives an empty text or 0; callers learn of a failed write only
// by reading the value again.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

#include "platform/registry.h"

namespace zefo {

// "HKCR", "HKCU", "HKLM", "HKU" -> their root; any other text -> no root (calls with it fail).
using RegRoot = std::optional<RegistryRootId>;
RegRoot RegistryRoot(const std::string& name);

// The values of one key as RegListValues gives them.
struct RegValueList {
  std::vector<std::string> names;  // position 1 is names[0]
  std::vector<std::string> data;
  int count = 0;
};

// At most this many positions in a value list.
constexpr int kRegValueListPositions = 100;
// The enumeration buffers: characters of a name, bytes of data.
constexpr size_t kRegNameBufferChars = 2048;
constexpr size_t kRegDataBufferBytes = 2048;

class RegistryLayer {
 public:
  explicit RegistryLayer(Registry* registry) : registry_(registry) {}

  void RegCreateKeyPath(RegRoot root, const std::string& key);
  void RegWriteDword(RegRoot root, const std::string& key, const std::string& name, uint32_t value);
  // REG_SZ: the text in UTF-16 with its terminating NUL.
  void RegWriteString(RegRoot root, const std::string& key, const std::string& name, const std::string& text);
  void RegWriteExpandString(RegRoot root, const std::string& key, const std::string& name, const std::string& text);
  // The number when the value is a REG_DWORD that fits 4 bytes, else 0.
  uint32_t RegReadDword(RegRoot root, const std::string& key, const std::string& name);
  // The text of a REG_SZ value with every NUL removed; empty for any other type.
  std::string RegReadString(RegRoot root, const std::string& key, const std::string& name);
  void RegDeleteValueOf(RegRoot root, const std::string& key, const std::string& name);
  // Deletes one key; a key with subkeys stays.
  void RegDeleteKeyOf(RegRoot root, const std::string& key);
  // The values by enumeration index: each value's name and its data read as text (byte count
  // / 2 - 1 characters, none for fewer than two bytes). The first value whose name or data
  // does not fit the buffers ends the list; at most kRegValueListPositions positions.
  RegValueList RegListValues(RegRoot root, const std::string& key);
  // The names of the key's subkeys, in the registry's order.
  std::vector<std::string> RegListSubKeys(RegRoot root, const std::string& key);

 private:
  Registry* registry_;
};

}  // namespace zefo
