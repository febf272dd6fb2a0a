// The registry of a Wine-style prefix: HKLM in system.reg, HKCU in user.reg, HKCR as HKLM's
// Software\Classes (where Wine serves it from), HKU as ".Default" (userdef.reg) and the user's
// SID (user.reg). Symbolic-link keys inside a hive are followed.
//
// Reads take the hive as it is on disk (parsed once while the file stays unchanged). Each
// write takes an advisory lock on the prefix, reads the hive again, changes it and replaces
// the file atomically (a new file written and synced, then renamed over the old one), so a
// crash leaves the old or the new hive and two writers never lose each other's changes.
// While a wine server runs on the prefix, the hive files are its own: writes then fail.
#pragma once

#include <functional>
#include <map>
#include <memory>
#include <mutex>
#include <string>

#include "platform/linux/wine_hive.h"
#include "platform/registry.h"

namespace zefo {

class WineRegistry : public Registry {
 public:
  // Called with a step number between the steps of a hive write (tests stop a process there).
  using StepHook = std::function<void(int step)>;
  // Tells whether a wine server holds the prefix; the default looks at the running processes.
  using ServerProbe = std::function<bool(const std::string& prefix)>;

  explicit WineRegistry(std::string prefix, ServerProbe server_probe = nullptr, StepHook step_hook = nullptr);
  ~WineRegistry() override;

  bool CreateKey(RegistryRootId root, const std::string& key) override;
  bool SetValue(RegistryRootId root, const std::string& key, const std::string& name,
                const RegistryValue& value) override;
  std::optional<RegistryValue> GetValue(RegistryRootId root, const std::string& key,
                                        const std::string& name) override;
  bool DeleteValue(RegistryRootId root, const std::string& key, const std::string& name) override;
  bool DeleteKey(RegistryRootId root, const std::string& key) override;
  bool KeyExists(RegistryRootId root, const std::string& key) override;
  std::vector<std::string> SubKeys(RegistryRootId root, const std::string& key) override;
  std::vector<RegistryEntry> Values(RegistryRootId root, const std::string& key) override;

  // The user's SID as user.reg names it (S-1-5-21-0-0-0-1000 when there is no user.reg).
  std::string UserSid();

 private:
  struct Place {
    std::string file;  // hive file name in the prefix
    HivePath path;     // key path inside that hive
  };
  struct Cached;
  std::string Sid();
  bool Locate(RegistryRootId root, const std::string& key, Place* place);
  // Follows symbolic-link keys on the path (at most a few hops).
  void FollowLinks(const WineHive& hive, Place* place);
  // Runs f on the hive as it is on disk now.
  template <typename F>
  auto Read(const std::string& file, F&& f);
  // Runs a change on the current hive under the prefix's lock and writes the result.
  bool Modify(RegistryRootId root, const std::string& key, const std::function<bool(WineHive&, const HivePath&)>& change);
  bool WriteAtomically(const std::string& file, const WineHive& hive);

  std::string prefix_;
  ServerProbe server_probe_;
  StepHook step_hook_;
  std::mutex mutex_;
  std::map<std::string, std::unique_ptr<Cached>> cache_;
};

// True when a wine server process of this user holds the prefix folder open.
bool WineServerHoldsPrefix(const std::string& prefix);

}  // namespace zefo
