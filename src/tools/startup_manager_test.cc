/*
 * Tests the startup manager on a temporary machine with a Wine-style registry, fake processes and
 * scripted messages, using a list laid out as the startup list. The fixture seeds three
 * executables and the app folder. Helpers put files into startup folders, find rows by name, and
 * run a menu command with exactly one row selected. The cases cover command resolution, row
 * ratings, registry and folder round trips, a refresh cut short by a folder that cannot be opened,
 * and ListStartupPaths.
 */
#include "tools/startup_manager.h"

#include <gtest/gtest.h>

#include "core/file_helpers.h"
#include "core/testing/scripted_messages.h"
#include "platform/fake/fake_processes.h"
#include "platform/linux/wine_registry.h"
#include "platform/testing/temp_machine.h"
#include "scan/list_layouts.h"

namespace zefo {
namespace {

constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunDisabled[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run-";

struct StartupTest : ::testing::Test {
  StartupTest() {
    // The layout is applied so the rows have the columns the manager reads back.
    list.ApplyLayout(LayoutOf(ListId::kStartup));
    machine.Put("Program Files/App Dir/app.exe", "MZ");
    machine.Put("windows/notepad.exe", "MZ");
    machine.Put("windows/system32/svc.exe", "MZ");
    // This gives C:\app, the manager's app_folder below, a file so that the folder exists.
    machine.Put("app/.keep", "");
  }
  StartupManager Manager() {
    // The shell is null, so mnEx and mnP find nothing to call, and the yield hook is skipped.
    return StartupManager({&layer, &machine.fs(), &processes, &messages, nullptr, &list, "C:\\app", nullptr});
  }
  std::string Startup(SpecialFolderId id) { return machine.fs().SpecialFolder(id); }
  // Puts a file into a startup folder (a machine path folder), returning its machine path.
  std::string PutInto(const std::string& folder, const std::string& name) {
    // Drops the first three characters of the machine path (the drive, e.g. "C:\") and turns
    // backslashes into slashes for machine.Put, so "C:\x\Startup" with "Tool.lnk" becomes
    // "x/Startup/Tool.lnk".
    std::string rel = folder.substr(3) + "\\" + name;
    for (char& c : rel) {
      if (c == '\\') c = '/';
    }
    return machine.Put(rel, "shortcut");
  }
  int RowNamed(const std::string& name) {
    for (int i = 0; i < list.RowCount(); ++i) {
      if (list.Row(i).text == name) return i;
    }
    return -1;
  }
  bool Run(StartupManager& m, const std::string& name, const std::string& control) {
    const int i = RowNamed(name);
    EXPECT_GE(i, 0) << name;
    // Exactly one row is selected, so FirstSelected and MenuState see only the named row.
    for (int r = 0; r < list.RowCount(); ++r) list.SetSelected(r, r == i);
    return m.MenuCommand(control);
  }

  TempMachine machine;
  WineRegistry registry{machine.prefix(), [](const std::string&) { return false; }};
  RegistryLayer layer{&registry};
  FakeProcesses processes;
  ScriptedMessages messages;
  ResultList list;
};

TEST_F(StartupTest, CommandFilePathResolvesTheUsualCommandForms) {
  StartupManager m = Manager();
  const struct {
    const char* command;
    const char* path;
  } cases[] = {
      {"C:\\windows\\notepad.exe", "C:\\windows\\notepad.exe"},
      {"\"C:\\Program Files\\App Dir\\app.exe\" -tray", "C:\\Program Files\\App Dir\\app.exe"},
      {"\"C:\\Program Files\\App Dir\\app.exe\"", "C:\\Program Files\\App Dir\\app.exe"},
      {"C:\\windows\\notepad.exe /background", "C:\\windows\\notepad.exe"},
      {"rundll32 C:\\windows\\notepad.exe", "C:\\windows\\notepad.exe"},
      {"notepad.exe", "C:\\windows\\notepad.exe"},
      {"svc.exe /start", "C:\\windows\\system32\\svc.exe"},
      {"%ProgramFiles%\\App Dir\\app.exe", "C:\\Program Files\\App Dir\\app.exe"},
      {"C:\\nothing.exe -x", "Failed !"},
      {"", "Failed !"},
  };
  // The cases cover a plain path, quoted paths with and without arguments, a "/" switch, a
  // prefixed launcher, bare names found in Windows and then System, a %ProgramFiles% prefix, and
  // two commands that resolve to nothing.
  for (const auto& c : cases) EXPECT_EQ(m.CommandFilePath(c.command), c.path) << c.command;
}

TEST_F(StartupTest, RowsAreRatedAndAnOverlongValueEndsItsKeysListing) {
  layer.RegWriteString(RegistryRoot("HKLM"), kRun, "avast", "C:\\windows\\notepad.exe");
  layer.RegWriteString(RegistryRoot("HKLM"), kRun, "Avast2", "C:\\windows\\notepad.exe");
  layer.RegWriteString(RegistryRoot("HKLM"), kRun, "Gone", "C:\\gone.exe");
  layer.RegWriteString(RegistryRoot("HKCU"), kRun, "A-first", "notepad.exe");
  // The data is made long enough that its own row and the rows after it in the same key are
  // missing, as the expectations below check.
  layer.RegWriteString(RegistryRoot("HKCU"), kRun, "B-long", std::string(1100, 'x'));
  layer.RegWriteString(RegistryRoot("HKCU"), kRun, "C-after", "notepad.exe");
  // desktop.ini is put in the folder to check that it gets no row.
  PutInto(Startup(SpecialFolderId::kStartup), "desktop.ini");
  const std::string lnk = PutInto(Startup(SpecialFolderId::kStartup), "Tool.lnk");
  StartupManager m = Manager();
  m.RefreshStartupList();
  ASSERT_GE(RowNamed("A-first"), 0);
  EXPECT_EQ(RowNamed("B-long"), -1) << "its data does not fit the buffer";
  EXPECT_EQ(RowNamed("C-after"), -1) << "and the listing of its key ends there";
  const ListRow avast = list.Row(RowNamed("avast"));
  EXPECT_EQ(avast.sub_items, (std::vector<std::string>{"HKLM\\" + std::string(kRun), "C:\\windows\\notepad.exe",
                                                        "C:\\windows\\notepad.exe", "Necessary", "Enable"}));
  EXPECT_EQ(list.Row(RowNamed("Avast2")).Column(5), "Optional");
  const ListRow gone = list.Row(RowNamed("Gone"));
  EXPECT_EQ(gone.Column(4), "Failed !");
  EXPECT_EQ(gone.Column(5), "Unnecessary");
  EXPECT_EQ(gone.icon, kStartupIconMissing);
  const ListRow tool = list.Row(RowNamed("Tool"));
  // A folder row has "None" as data, and the folder itself as its location.
  EXPECT_EQ(tool.sub_items, (std::vector<std::string>{Startup(SpecialFolderId::kStartup), "None", lnk, "Optional", "Enable"}));
  EXPECT_EQ(RowNamed("desktop"), -1);
}

TEST_F(StartupTest, DisableAndEnableMoveRegistryEntriesAndKeepTheirData) {
  const std::string data = "\"C:\\Program Files\\App Dir\\app.exe\" -tray";
  // The same round trip runs under both roots, with a new manager each time but the same list.
  for (const char* root : {"HKLM", "HKCU"}) {
    layer.RegWriteString(RegistryRoot(root), kRun, "App", data);
    StartupManager m = Manager();
    m.RefreshStartupList();
    ASSERT_TRUE(Run(m, "App", "mnDS")) << root;
    EXPECT_EQ(layer.RegReadString(RegistryRoot(root), kRun, "App"), "");
    EXPECT_EQ(layer.RegReadString(RegistryRoot(root), kRunDisabled, "App"), data);
    EXPECT_EQ(list.Row(RowNamed("App")).Column(6), "Disable") << "the list was refreshed";
    // The selection is set again because the Disable command's refresh rebuilt the list.
    for (int r = 0; r < list.RowCount(); ++r) list.SetSelected(r, list.Row(r).text == "App");
    EXPECT_TRUE(m.MenuState().enable);
    EXPECT_FALSE(m.MenuState().disable);
    ASSERT_TRUE(Run(m, "App", "mnES"));
    EXPECT_EQ(layer.RegReadString(RegistryRoot(root), kRun, "App"), data);
    EXPECT_EQ(layer.RegReadString(RegistryRoot(root), kRunDisabled, "App"), "");
    // Deleting the re-enabled row removes its Run value.
    ASSERT_TRUE(Run(m, "App", "mnDelS"));
    EXPECT_EQ(layer.RegReadString(RegistryRoot(root), kRun, "App"), "");
  }
  EXPECT_EQ(messages.shown.back(), "ZEFO Antivirus Plus: Success !");
}

TEST_F(StartupTest, FolderEntriesParkInTheirDisableFolderAndComeBack) {
  const std::string common = Startup(SpecialFolderId::kCommonStartup);
  const std::string lnk = PutInto(common, "Shared.lnk");
  StartupManager m = Manager();
  m.RefreshStartupList();
  ASSERT_TRUE(Run(m, "Shared", "mnDS"));
  EXPECT_FALSE(FileExists(machine.fs(), lnk));
  EXPECT_TRUE(FileExists(machine.fs(), m.DisabledCommonFolder() + "\\Shared.lnk"));
  const ListRow parked = list.Row(RowNamed("Shared"));
  // The parked row still shows the common folder, which is where Enable moves the file back to.
  EXPECT_EQ(parked.Column(2), common);
  EXPECT_EQ(parked.Column(6), "Disable");
  // Disabling the parked row again would copy the file onto itself and delete the only copy.
  EXPECT_FALSE(Run(m, "Shared", "mnDS"));
  EXPECT_TRUE(FileExists(machine.fs(), m.DisabledCommonFolder() + "\\Shared.lnk"));
  ASSERT_TRUE(Run(m, "Shared", "mnES"));
  EXPECT_TRUE(FileExists(machine.fs(), lnk));
  EXPECT_FALSE(FileExists(machine.fs(), m.DisabledCommonFolder() + "\\Shared.lnk"));
  EXPECT_FALSE(Run(m, "Shared", "mnES")) << "an enabled row is not enabled onto itself";
  EXPECT_TRUE(FileExists(machine.fs(), lnk));
}

TEST_F(StartupTest, AFolderThatCannotBeOpenedEndsTheRefresh) {
  StartupManager m = Manager();
  // The parent folders and Disable-AU exist, but Disable-CU does not.
  machine.fs().CreateFolder("C:\\app\\Plus Fitur");
  machine.fs().CreateFolder("C:\\app\\Plus Fitur\\Startup Manager");
  machine.fs().CreateFolder(m.DisabledCommonFolder());
  PutInto(m.DisabledCommonFolder(), "Parked.lnk");
  m.RefreshStartupList();
  EXPECT_EQ(RowNamed("Parked"), -1) << "no Disable-CU folder: the listing ends before Disable-AU";
  machine.fs().CreateFolder(m.DisabledUserFolder());
  m.RefreshStartupList();
  EXPECT_GE(RowNamed("Parked"), 0);
}

TEST_F(StartupTest, StartupPathsCountRunValuesAndFolderFilesButNotTheUsersDisabledOnes) {
  layer.RegWriteString(RegistryRoot("HKCU"), kRun, "A", "C:\\windows\\notepad.exe");
  // svc.exe, parked in HKLM Run-, resolves through the System folder and is counted. The HKCU Run-
  // value C is not.
  layer.RegWriteString(RegistryRoot("HKLM"), kRunDisabled, "B", "svc.exe");
  layer.RegWriteString(RegistryRoot("HKCU"), kRunDisabled, "C", "C:\\Program Files\\App Dir\\app.exe");
  // This Shell is not plain explorer.exe, so the part after its first blank, app.exe's path, is
  // counted.
  layer.RegWriteString(RegistryRoot("HKLM"), "SOFTWARE\\microsoft\\Windows NT\\CurrentVersion\\Winlogon", "Shell",
                       "Explorer.exe C:\\Program Files\\App Dir\\app.exe");
  const std::string lnk = PutInto(Startup(SpecialFolderId::kStartup), "Tool.lnk");
  StartupManager m = Manager();
  // The order follows the walk: HKCU Run, then HKLM Run-, then Shell.
  EXPECT_EQ(m.ListStartupPaths(false), (std::vector<std::string>{"C:\\windows\\notepad.exe", "C:\\windows\\system32\\svc.exe",
                                                                 "C:\\Program Files\\App Dir\\app.exe"}));
  // With folders included, the startup-folder file comes after every registry path.
  EXPECT_EQ(m.ListStartupPaths(true).back(), lnk);
}

}  // namespace
}  // namespace zefo
