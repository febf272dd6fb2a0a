/*
 * Tests the registry shell integration against a Wine registry in a temporary machine. A desktop
 * stub records each call as text, so the order of start-up and file-manager changes can be checked
 * along with the keys that are written and deleted.
 */
#include "core/shell_integration.h"

#include <gtest/gtest.h>

#include "platform/linux/wine_registry.h"
#include "platform/testing/temp_machine.h"

namespace zefo {
namespace {

class RecordingDesktop : public DesktopIntegration {
 public:
  void SetAutostart(bool on) override { calls.push_back(on ? "autostart on" : "autostart off"); }
  void SetFileManagerActions(bool on) override { calls.push_back(on ? "actions on" : "actions off"); }
  std::vector<std::string> State() override { return calls; }
  std::vector<std::string> calls;
};

struct ShellIntegrationTest : ::testing::Test {
  TempMachine machine;
  WineRegistry registry{machine.prefix(), [](const std::string&) { return false; }};
  RegistryLayer layer{&registry};
  RecordingDesktop desktop;
  // This folder and name fix the program path "C:\Program Files\ZEFO\zefo.exe" that the checks
  // below expect.
  RegistryShellIntegration shell{&layer, "C:\\Program Files\\ZEFO", "zefo", &desktop};
};

TEST_F(ShellIntegrationTest, RunAtStartupWritesAndRemovesTheRunValueAndTheLogonEntry) {
  shell.SetRunAtStartup(true);
  EXPECT_EQ(layer.RegReadString(RegistryRoot("HKLM"), kRunKey, kRunValueName), "C:\\Program Files\\ZEFO\\zefo.exe /U %1");
  shell.SetRunAtStartup(false);
  // Reading through the raw registry checks that the value is gone, not just that it reads back
  // empty.
  EXPECT_FALSE(registry.GetValue(RegistryRootId::kLocalMachine, kRunKey, kRunValueName));
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"autostart on", "autostart off"}));
}

TEST_F(ShellIntegrationTest, RegisteringHooksTheProgramsOwnClassAndUnregisteringRemovesEveryKey) {
  // Unregistering with nothing there still tells the desktop, which gives the first "actions off".
  shell.UnregisterContextMenu();  // what every start does with the option off: nothing there yet
  shell.RegisterContextMenu();
  const RegRoot hkcr = RegistryRoot("HKCR"), hkcu = RegistryRoot("HKCU");
  EXPECT_EQ(layer.RegReadDword(hkcu, kProgramKey, "ContextMenu"), 1u);
  EXPECT_EQ(layer.RegReadString(hkcu, kProgramKey, "Exe"), "C:\\Program Files\\ZEFO\\zefo.exe");
  // Each handler key names the program's own class, found through its default value.
  for (const char* key : kContextMenuHandlerKeys) EXPECT_EQ(layer.RegReadString(hkcr, key, ""), kShellExtensionClass) << key;
  shell.UnregisterContextMenu();
  EXPECT_FALSE(registry.KeyExists(RegistryRootId::kCurrentUser, kProgramKey));
  for (const char* key : kContextMenuHandlerKeys) EXPECT_FALSE(registry.KeyExists(RegistryRootId::kClassesRoot, key)) << key;
  EXPECT_FALSE(registry.KeyExists(RegistryRootId::kClassesRoot, std::string("CLSID\\") + kShellExtensionClass));
  // Deleting the handler keys leaves their shared parent key in place.
  EXPECT_TRUE(registry.KeyExists(RegistryRootId::kClassesRoot, "*\\shellex\\ContextMenuHandlers"));
  EXPECT_EQ(desktop.calls, (std::vector<std::string>{"actions off", "actions on", "actions off"}));
}

TEST_F(ShellIntegrationTest, AClassNamedInAnotherLetterCaseIsNotTaken) {
  const RegRoot hkcr = RegistryRoot("HKCR");
  // A default value that differs only in letter case does not match, so no handler key is written.
  layer.RegWriteString(hkcr, "CLSID\\{0000}", "", "zefo shell extension.dll");
  shell.HookContextMenuClass();
  EXPECT_EQ(layer.RegReadString(hkcr, kContextMenuHandlerKeys[0], ""), "");
  layer.RegWriteString(hkcr, "CLSID\\{1111}", "", kShellExtensionFile);
  shell.HookContextMenuClass();
  // The last handler key is checked too, which shows that all three were written from the one
  // match.
  EXPECT_EQ(layer.RegReadString(hkcr, kContextMenuHandlerKeys[2], ""), "{1111}");
}

}  // namespace
}  // namespace zefo
