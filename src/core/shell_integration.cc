/*
 * Carries out the start-up and context-menu options through the registry layer, and passes each
 * change on to the desktop integration when one is given. Start-up writes or deletes one Run value
 * under HKLM. Registering the menu writes the program's HKCU key and the extension's class under
 * HKCR\CLSID, then finds that class by its default value and points the three handler keys at it.
 * Unregistering deletes the same keys, the class's subkey before the class itself.
 */
#include "core/shell_integration.h"

namespace zefo {

RegistryShellIntegration::RegistryShellIntegration(RegistryLayer* registry, std::string app_folder,
                                                   std::string program_name, DesktopIntegration* desktop)
    : registry_(registry), app_folder_(std::move(app_folder)), program_name_(std::move(program_name)), desktop_(desktop) {}

// E.g. folder "C:\Program Files\ZEFO" and name "zefo" give "C:\Program Files\ZEFO\zefo.exe", with
// no quotes around it.
std::string RegistryShellIntegration::ProgramPath() const { return app_folder_ + "\\" + program_name_ + ".exe"; }

// "%1" stays as written: the program ignores everything after "/U".
std::string RegistryShellIntegration::RunCommand() const { return ProgramPath() + " /U %1"; }

void RegistryShellIntegration::SetRunAtStartup(bool on) {
  const RegRoot hklm = RegistryRoot("HKLM");
  if (on) {
    registry_->RegWriteString(hklm, kRunKey, kRunValueName, RunCommand());
  } else {
    registry_->RegDeleteValueOf(hklm, kRunKey, kRunValueName);
  }
  // The desktop is told after the registry in both directions.
  if (desktop_) desktop_->SetAutostart(on);
}

void RegistryShellIntegration::RegisterContextMenu() {
  const RegRoot hkcu = RegistryRoot("HKCU");
  registry_->RegCreateKeyPath(hkcu, kProgramKey);
  registry_->RegWriteDword(hkcu, kProgramKey, "ContextMenu", 1);
  registry_->RegWriteString(hkcu, kProgramKey, "Exe", ProgramPath());
  // The extension's class, registered by the program itself: its key under CLSID names the
  // library by its default value, as the lookup below expects.
  const RegRoot hkcr = RegistryRoot("HKCR");
  const std::string class_key = std::string("CLSID\\") + kShellExtensionClass;
  // The class's default value is the bare file name, which HookContextMenuClass compares against;
  // InprocServer32 holds the full path.
  registry_->RegWriteString(hkcr, class_key, "", kShellExtensionFile);
  registry_->RegWriteString(hkcr, class_key + "\\InprocServer32", "", app_folder_ + "\\" + kShellExtensionFile);
  // This has to follow the class writes above, or the search finds no class and no handler key is
  // written.
  HookContextMenuClass();
  if (desktop_) desktop_->SetFileManagerActions(true);
}

void RegistryShellIntegration::HookContextMenuClass() {
  const RegRoot hkcr = RegistryRoot("HKCR");
  // Only the first class whose default value equals the file name exactly, letter case included,
  // is used; when none does, nothing is written.
  for (const std::string& name : registry_->RegListSubKeys(hkcr, "CLSID")) {
    if (registry_->RegReadString(hkcr, "CLSID\\" + name, "") != kShellExtensionFile) continue;
    // Each handler key's default value becomes the class's key name, e.g. "{1111}".
    for (const char* key : kContextMenuHandlerKeys) registry_->RegWriteString(hkcr, key, "", name);
    return;
  }
}

void RegistryShellIntegration::UnregisterContextMenu() {
  registry_->RegDeleteKeyOf(RegistryRoot("HKCU"), kProgramKey);
  const RegRoot hkcr = RegistryRoot("HKCR");
  for (const char* key : kContextMenuHandlerKeys) registry_->RegDeleteKeyOf(hkcr, key);
  const std::string class_key = std::string("CLSID\\") + kShellExtensionClass;
  // The InprocServer32 subkey is deleted first, then the class key above it.
  registry_->RegDeleteKeyOf(hkcr, class_key + "\\InprocServer32");
  registry_->RegDeleteKeyOf(hkcr, class_key);
  if (desktop_) desktop_->SetFileManagerActions(false);
}

}  // namespace zefo
