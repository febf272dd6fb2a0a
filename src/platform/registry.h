// The registry half of the platform layer: keys below four roots, values with a type and
// raw bytes (strings as UTF-16LE with their terminating NUL, as the registry stores them).
// Names are UTF-8 and match without regard to letter case; a key path's elements are
// separated by backslashes. Every failure is silent: false, nothing, or an empty list.
// Implementations are safe to call from several threads and several processes.
#pragma once

#include <cstdint>
#include <optional>
#include <string>
#include <vector>

namespace zefo {

enum class RegistryRootId { kClassesRoot, kCurrentUser, kLocalMachine, kUsers };

// Value types as the registry numbers them.
enum RegistryType : uint32_t {
  kRegNone = 0,
  kRegSz = 1,
  kRegExpandSz = 2,
  kRegBinary = 3,
  kRegDword = 4,
  kRegLink = 6,
  kRegMultiSz = 7,
  kRegQword = 11,
};

struct RegistryValue {
  uint32_t type = kRegNone;
  std::string data;  // the raw bytes
};

struct RegistryEntry {
  std::string name;  // empty for the key's default value
  RegistryValue value;
};

class Registry {
 public:
  virtual ~Registry() = default;
  // Creates the key and every missing key above it; true when it exists afterwards.
  virtual bool CreateKey(RegistryRootId root, const std::string& key) = 0;
  // Sets a value (an empty name is the default value), creating the key as needed.
  virtual bool SetValue(RegistryRootId root, const std::string& key, const std::string& name,
                        const RegistryValue& value) = 0;
  virtual std::optional<RegistryValue> GetValue(RegistryRootId root, const std::string& key,
                                                const std::string& name) = 0;
  virtual bool DeleteValue(RegistryRootId root, const std::string& key, const std::string& name) = 0;
  // Deletes one key; a key that still has subkeys stays.
  virtual bool DeleteKey(RegistryRootId root, const std::string& key) = 0;
  virtual bool KeyExists(RegistryRootId root, const std::string& key) = 0;
  // The names of the key's subkeys and its values, in the registry's enumeration order.
  virtual std::vector<std::string> SubKeys(RegistryRootId root, const std::string& key) = 0;
  virtual std::vector<RegistryEntry> Values(RegistryRootId root, const std::string& key) = 0;
};

// A registry that holds nothing and takes nothing: every read is empty, every write fails.
class EmptyRegistry : public Registry {
 public:
  bool CreateKey(RegistryRootId, const std::string&) override { return false; }
  bool SetValue(RegistryRootId, const std::string&, const std::string&, const RegistryValue&) override { return false; }
  std::optional<RegistryValue> GetValue(RegistryRootId, const std::string&, const std::string&) override {
    return std::nullopt;
  }
  bool DeleteValue(RegistryRootId, const std::string&, const std::string&) override { return false; }
  bool DeleteKey(RegistryRootId, const std::string&) override { return false; }
  bool KeyExists(RegistryRootId, const std::string&) override { return false; }
  std::vector<std::string> SubKeys(RegistryRootId, const std::string&) override { return {}; }
  std::vector<RegistryEntry> Values(RegistryRootId, const std::string&) override { return {}; }
};

}  // namespace zefo
