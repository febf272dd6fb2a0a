// The two options that reach outside the program: "Run on Start-Up" (the machine's Run
// value, and the desktop's logon entry) and the file manager's context menu (the program's
// shell-extension class, its handler keys for files, folders and shortcuts, and the desktop's
// file-manager actions).
#pragma once

#include <string>

#include "core/registry_layer.h"
#include "platform/desktop_integration.h"

namespace zefo {

class ShellIntegration {
 public:
  virtual ~ShellIntegration() = default;
  // Writes (on) or removes (off) the logon entry that starts the program with "/U".
  virtual void SetRunAtStartup(bool on) = 0;
  // Registers / removes the file manager's "scan the selection" entry.
  virtual void RegisterContextMenu() = 0;
  virtual void UnregisterContextMenu() = 0;
};

constexpr char kRunKey[] = "SOFTWARE\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunValueName[] = "ZEFO Antivirus Plus";
constexpr char kProgramKey[] = "Software\\ZEFO Antivirus Plus";
constexpr char kShellExtensionFile[] = "ZEFO Shell Extension.dll";
// The class this program registers for its shell extension.
constexpr char kShellExtensionClass[] = "{6F1C2A3E-5B7D-4E90-A1C2-2EF0A5C4A9E1}";
// The handler keys under HKCR, in the order they are written and deleted.
constexpr const char* kContextMenuHandlerKeys[] = {
    "*\\shellex\\ContextMenuHandlers\\ZEFO Antivirus Plus",
    "Folder\\shellex\\ContextMenuHandlers\\ZEFO Antivirus Plus",
    "lnkfile\\shellex\\ContextMenuHandlers\\ZEFO Antivirus Plus",
};

class RegistryShellIntegration : public ShellIntegration {
 public:
  // app_folder is a machine path; program_name the program file's name without extension;
  // desktop may be null (the registry alone).
  RegistryShellIntegration(RegistryLayer* registry, std::string app_folder, std::string program_name,
                           DesktopIntegration* desktop);

  void SetRunAtStartup(bool on) override;
  void RegisterContextMenu() override;
  void UnregisterContextMenu() override;
  // Finds the extension's class under HKCR\CLSID and writes the three handler keys.
  void HookContextMenuClass();

  // The Run value's data and the "Exe" value's data.
  std::string RunCommand() const;
  std::string ProgramPath() const;

 private:
  RegistryLayer* registry_;
  std::string app_folder_;
  std::string program_name_;
  DesktopIntegration* desktop_;
};

}  // namespace zefo
