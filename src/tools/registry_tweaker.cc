/*
 * Holds a fixed table of check boxes, each mapped to a DWORD value under HKCU, and a
 * RegistryTweaker that keeps one state per box in values_ plus the registered owner and
 * organization strings from HKLM. GetRegTweakSetting copies the registry into that state, and
 * ClickBox and the setters change it in memory only. ApplySetting writes all of it back, reports
 * "Done !", and may ask to restart the file manager. A box without a key is skipped on both read
 * and write, so its state exists only in memory.
 */
#include "tools/registry_tweaker.h"

namespace zefo {

namespace {

// These key paths are shared by several boxes. Every box key is opened under HKCU, including the
// SOFTWARE-cased System policy key.
constexpr char kSystem[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Policies\\System";
constexpr char kExplorer[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Explorer";
constexpr char kAdvanced[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\Advanced";

}  // namespace

// The table is built on the first call and kept for the life of the program. Its indexes are also
// the indexes of values_, so reordering it changes which stored state belongs to which box.
const std::vector<TweakBox>& TweakBoxes() {
  static const std::vector<TweakBox> boxes = {
      {"System", "Disable Registry Editor", "DisableRegistryTools", kSystem},
      {"System", "Disable Task Manager", "DisableTaskMgr", kSystem},
      {"System", "Disable CMD", "DisableCMD", kSystem},
      {"System", "Disable Folder Options", "NoFolderOptions", kExplorer},
      {"Desktop and Start Menu", "Enable Restrict Run", "RestrictRun", kExplorer},
      {"Desktop and Start Menu", "Delete Recent History", "NoRecentDocsHistory", kExplorer},
      {"Desktop and Start Menu", "Hide and disable items on desktop", "NoDesktop", nullptr},
      {"Desktop and Start Menu", "Remove Search form Start menu", "NoFind", kExplorer},
      {"Desktop and Start Menu", "Remove user name from Start menu", "NoUserNameInStartMenu", kExplorer},
      {"Windows Explorer", "Show Hidden File", "Hidden", kAdvanced},
      {"Windows Explorer", "Show System File", "ShowSuperHidden", kAdvanced},
      {"Windows Explorer", "Lock Taksbar Setting", "NoSetTaskbar", kExplorer},
      {"Windows Explorer", "Disable Tray Menu", "NoTrayContextMenu", kExplorer},
      {"Windows Explorer", "Show Full Path at Address Bar", "FullPathAddress",
       "Software\\Microsoft\\Windows\\CurrentVersion\\Explorer\\CabinetState"},
      {"Windows Explorer", "Remove the Tildes in Short Filenames \"~\"", "NameNumericTail",
       "SYSTEM\\CurrentControlSet\\Control\\FileSystem"},
      {"Windows Explorer", "Delete Win Explorer's default context menu", "NoViewContextMenu", kExplorer},
      {"Windows Explorer", "Don't save settings at exit", "NoSaveSettings", kExplorer},
      {"Control Panel", "Remove Add/Programs", "NoAddRemovePrograms",
       "Software\\Microsoft\\Windows\\CurrentVersion\\Policies\\Uninstall"},
      {"Control Panel", "Prohibit access to the Control Panel", "NoControlPanel", kExplorer},
  };
  return boxes;
}

// values_ starts with one 0 (unticked) per box, so value(), ClickBox and set_value accept every
// TweakBoxes() index even before the first read.
RegistryTweaker::RegistryTweaker(TweakerEnvironment env) : env_(std::move(env)), values_(TweakBoxes().size(), 0) {}

// This is a case-sensitive linear search over the 19 entries. No two entries share a name, so at
// most one index matches.
int RegistryTweaker::BoxNamed(const std::string& name) const {
  const std::vector<TweakBox>& boxes = TweakBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    if (name == boxes[i].name) return static_cast<int>(i);
  }
  return -1;
}

void RegistryTweaker::GetRegTweakSetting() {
  const RegRoot hkcu = RegistryRoot("HKCU");
  const std::vector<TweakBox>& boxes = TweakBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    // NoDesktop has a null key, so it is never read, and its state keeps whatever was set in
    // memory.
    if (!boxes[i].key) continue;
    const uint32_t v = env_.registry->RegReadDword(hkcu, boxes[i].key, boxes[i].name);
    // The value read is unsigned, so only 0, 1 and 2 are taken. A stored 7, for example, keeps the
    // state the box already had, including one set in memory since the last read.
    if (v <= 2) values_[i] = static_cast<int>(v);  // a number the box does not take leaves it
  }
  const RegRoot hklm = RegistryRoot("HKLM");
  // Unlike the boxes, the two texts come from HKLM.
  owner_ = env_.registry->RegReadString(hklm, kOwnerKey, "RegisteredOwner");
  organization_ = env_.registry->RegReadString(hklm, kOwnerKey, "RegisteredOrganization");
}

void RegistryTweaker::ApplySetting() {
  const RegRoot hkcu = RegistryRoot("HKCU");
  const std::vector<TweakBox>& boxes = TweakBoxes();
  for (size_t i = 0; i < boxes.size(); ++i) {
    // Every keyed box is written whatever its state. An unticked box therefore creates a 0 value
    // where none existed, and a greyed box writes 2 back.
    if (boxes[i].key) env_.registry->RegWriteDword(hkcu, boxes[i].key, boxes[i].name, static_cast<uint32_t>(values_[i]));
  }
  const RegRoot hklm = RegistryRoot("HKLM");
  env_.registry->RegWriteString(hklm, kOwnerKey, "RegisteredOwner", owner_);
  env_.registry->RegWriteString(hklm, kOwnerKey, "RegisteredOrganization", organization_);
  // "Done !" is shown before the restart question, and it is shown whether or not a restart
  // follows.
  env_.messages->Show("Done !", kApplicationTitle, MessageIcon::kInformation, MessageButtons::kOk);
  // The question is skipped when the hook is unset or when it reports no file manager.
  if (!env_.has_file_manager || !env_.has_file_manager()) return;
  // The restart runs only on a Yes answer, and only when a restart hook is set.
  if (env_.messages->Show("Do you want to Restart Explorer to take the effect ?", kApplicationTitle,
                          MessageIcon::kQuestion, MessageButtons::kYesNo) == MessageAnswer::kYes &&
      env_.restart_file_manager) {
    env_.restart_file_manager();
  }
}

}  // namespace zefo
