/*
 * Finds what a machine starts at logon and manages those entries through a list view. Registry
 * Run-type values and startup-folder files become rows. Their columns hold the location, the
 * command data ("None" for files), the resolved file, a rating and an Enable/Disable status, and
 * the menu commands read these columns back from the first selected row to decide where an entry
 * lives. Disabling moves a value into the same root's "Run-" key, or a file into the program's own
 * Disable-CU/Disable-AU folder; enabling moves it back. Each success shows a message and relists.
 * ListStartupPaths reuses the same command resolution, without the list, to give file paths.
 */
#include "tools/startup_manager.h"

#include <algorithm>

#include "core/file_helpers.h"
#include "core/path_text.h"
#include "platform/machine_path.h"
#include "remedy/kill_processes.h"
#include "scan/scan_targets.h"

namespace zefo {

namespace {

// The "Run-" key under each root holds disabled values under the same names and data they had in
// Run.
constexpr char kRun[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run";
constexpr char kRunDisabled[] = "Software\\Microsoft\\Windows\\CurrentVersion\\Run-";
constexpr char kWinlogon[] = "SOFTWARE\\microsoft\\Windows NT\\CurrentVersion\\Winlogon";
constexpr char kWindowsKey[] = "SOFTWARE\\microsoft\\Windows NT\\CurrentVersion\\Windows";
// "None" in a row's data column marks a startup-folder row. Enable, Disable and Delete use it to
// tell folder rows from registry rows.
constexpr char kNone[] = "None";
// CommandFilePath returns this text when no file is found, and AddRegistryRows compares against it
// to rate a row.
constexpr char kFailed[] = "Failed !";
constexpr char kEnable[] = "Enable";
constexpr char kDisable[] = "Disable";

// root and key name where the values are listed; status is the text placed in the row's last
// column.
struct RegistryLocation {
  const char* root;
  const char* key;
  const char* status;
};

// The registry half of the startup locations, in listing order. The first five are the
// ones the process manager counts against.
constexpr RegistryLocation kRegistryLocations[] = {
    {"HKCU", kRun, kEnable},
    {"HKLM", kRun, kEnable},
    {"HKLM", kRunDisabled, kDisable},
    {"HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnce", kEnable},
    {"HKLM", "Software\\Microsoft\\Windows\\CurrentVersion\\RunOnceEx", kEnable},
    {"HKCU", kRunDisabled, kDisable},
};
// ListStartupPaths walks only this prefix, so values parked in HKLM Run- count as startup paths
// but those in HKCU Run- do not.
constexpr int kCountedLocations = 5;

// This removes every double quote anywhere in the text, not only the outer pair.
std::string WithoutQuotes(std::string s) {
  s.erase(std::remove(s.begin(), s.end(), '"'), s.end());
  return s;
}

// The comparison ignores case for ASCII letters only. It is used to refuse moving a file onto its
// own path.
bool SameText(const std::string& a, const std::string& b) { return AsciiUpper(a) == AsciiUpper(b); }

// A registry row's "Startup Path": the root's name, "\", the key.
RegRoot RootOf(const std::string& startup_path) { return RegistryRoot(startup_path.substr(0, 4)); }
// Skips the root and the backslash after it. A path of five characters or fewer gives an empty
// key.
std::string KeyOf(const std::string& startup_path) { return startup_path.size() > 5 ? startup_path.substr(5) : ""; }

}  // namespace

// An empty path is rejected before the file system is asked.
bool StartupManager::Exists(const std::string& path) { return !path.empty() && FileExists(*env_.fs, path); }

std::string StartupManager::DisabledUserFolder() const {
  return env_.app_folder + "\\Plus Fitur\\Startup Manager\\Disable-CU";
}

std::string StartupManager::DisabledCommonFolder() const {
  return env_.app_folder + "\\Plus Fitur\\Startup Manager\\Disable-AU";
}

// Tries a series of guesses and returns the first one that exists: the whole command, the text
// from the drive letter on, that text trimmed after a closing quote, the text cut before
// arguments, then a folder-prefixed form.
std::string StartupManager::CommandFilePath(const std::string& command) {
  if (Exists(command)) return command;
  std::string head;
  const size_t colon = command.find(":\\");
  // Starting one character before ":\" keeps the drive letter and drops any prefix such as
  // "rundll32 ". Checking colon == 0 avoids computing a position before the start.
  if (colon != std::string::npos) head = WithoutQuotes(command.substr(colon == 0 ? 0 : colon - 1));
  if (Exists(head)) return head;
  // Example: "\"C:\\Program Files\\App Dir\\app.exe\" -tray" gives head "C:\\Program Files\\App
  // Dir\\app.exe -tray". The closing quote has 6 characters after it, so 6 are cut from head,
  // which leaves the existing app.exe.
  const size_t last_quote = command.rfind('"');
  if (last_quote != std::string::npos) {
    const size_t tail = command.size() - last_quote - 1;
    const std::string candidate = tail <= head.size() ? head.substr(0, head.size() - tail) : std::string();
    if (Exists(candidate)) return candidate;
  }
  // Arguments are cut at the first "/" or, failing that, at the last "-". For example, "svc.exe
  // /start" becomes "svc.exe" once trailing blanks are trimmed.
  const size_t slash = command.find('/');
  const size_t dash = command.rfind('-');
  if (slash != std::string::npos) {
    head = command.substr(0, slash);
  } else if (dash != std::string::npos) {
    head = command.substr(0, dash);
  } else {
    head = command;
  }
  while (!head.empty() && head.back() == ' ') head.pop_back();
  head = WithoutQuotes(head);
  const std::string windows = SpecialFolder(*env_.fs, SpecialFolderId::kWindows);
  const std::string system = SpecialFolder(*env_.fs, SpecialFolderId::kSystem);
  // A bare name is looked up first in the Windows folder and then in System, so "notepad.exe"
  // becomes C:\windows\notepad.exe when it exists there.
  if (head.find('\\') == std::string::npos) {
    if (Exists(windows + "\\" + head)) {
      head = windows + "\\" + head;
    } else if (Exists(system + "\\" + head)) {
      head = system + "\\" + head;
    }
  }
  // A first element that is a folder variable ("%ProgramFiles%\...") is tried as each of the
  // usual folders.
  const std::string first = PathPart(head, 7);
  // rest is head without the part PathPart returns. The loop prefixes each folder to it in the
  // listed order, and the first one that exists replaces head.
  const std::string rest = head.substr(std::min(first.size(), head.size()));
  for (SpecialFolderId id : {SpecialFolderId::kProgramFiles, SpecialFolderId::kSystem, SpecialFolderId::kWindows}) {
    const std::string candidate = SpecialFolder(*env_.fs, id) + rest;
    if (Exists(candidate)) {
      head = candidate;
      break;
    }
  }
  // An empty or unresolved command ends here as "Failed !".
  return Exists(head) ? head : kFailed;
}

std::vector<std::string> StartupManager::ListStartupPaths(bool include_folders) {
  std::vector<std::string> paths;
  const auto add = [&](const std::string& p) {
    // Paths that do not exist, "Failed !" among them, are dropped, as is anything once
    // kStartupPathLimit paths are held. Duplicates are kept.
    if (static_cast<int>(paths.size()) < kStartupPathLimit && Exists(p)) paths.push_back(p);
  };
  for (int i = 0; i < kCountedLocations; ++i) {
    const RegistryLocation& l = kRegistryLocations[i];
    const RegValueList values = env_.registry->RegListValues(RegistryRoot(l.root), l.key);
    for (int v = 0; v < values.count; ++v) add(CommandFilePath(values.data[v]));
  }
  const RegRoot hklm = RegistryRoot("HKLM");
  const std::string shell = env_.registry->RegReadString(hklm, kWinlogon, "Shell");
  // Any Shell other than explorer.exe (in any case) adds the part after its first blank, or the
  // whole value when there is no blank. This text is not passed through CommandFilePath.
  if (AsciiUpper(shell) != "EXPLORER.EXE") {
    const size_t blank = shell.find(' ');
    add(blank == std::string::npos ? shell : shell.substr(blank + 1));
  }
  // Both strings are upper-cased. Every occurrence of the System userinit.exe followed by a comma
  // is removed, along with one leading blank, and the remainder is tried as a path. An empty
  // remainder is dropped by add.
  const std::string userinit = AsciiUpper(env_.registry->RegReadString(hklm, kWinlogon, "Userinit"));
  const std::string own = AsciiUpper(SpecialFolder(*env_.fs, SpecialFolderId::kSystem) + "\\userinit.exe");
  if (userinit != own) {
    std::string rest = userinit;
    for (size_t at; (at = rest.find(own + ",")) != std::string::npos;) rest.erase(at, own.size() + 1);
    if (!rest.empty() && rest[0] == ' ') rest.erase(0, 1);
    add(rest);
  }
  // The Load value is added as it stands, with no resolution.
  add(env_.registry->RegReadString(hklm, kWindowsKey, "Load"));
  // Folder files are added after every registry path, so they come last in the result.
  if (include_folders) {
    for (SpecialFolderId id : {SpecialFolderId::kStartup, SpecialFolderId::kCommonStartup}) {
      std::vector<std::string> files;
      ListFolderFiles(*env_.fs, SpecialFolder(*env_.fs, id), &files);
      for (const std::string& f : files) add(f);
    }
  }
  return paths;
}

void StartupManager::AddRegistryRows(const char* root, const char* key, const char* status) {
  const RegValueList values = env_.registry->RegListValues(RegistryRoot(root), key);
  for (int v = 0; v < values.count; ++v) {
    const std::string file = CommandFilePath(values.data[v]);
    const bool exists = file != kFailed;
    const std::string& name = values.names[v];
    // A row whose file is missing is "Unnecessary". Only the exact names "Tumbaka Antivirus" and
    // "avast" are "Necessary", so "Avast2" is "Optional".
    const char* evaluation = !exists ? "Unnecessary" : (name == "Tumbaka Antivirus" || name == "avast") ? "Necessary" : "Optional";
    ListRow row;
    row.text = name;
    // These five sub-items are read back as Column(2) through Column(6): location "ROOT\key", raw
    // data, resolved file, rating and status.
    row.sub_items = {std::string(root) + "\\" + key, values.data[v], file, evaluation, status};
    row.icon = exists ? kStartupIconProgram : kStartupIconMissing;
    env_.list->AddRow(std::move(row), 1 << 30);
  }
}

bool StartupManager::AddFolderRows(const std::string& folder, const std::string& shown_path, const char* status) {
  std::vector<FindData> entries;
  // Returns false only for an empty folder path or one that cannot be listed. Subfolders are
  // skipped.
  if (folder.empty() || !env_.fs->ListFolder(folder, &entries)) return false;
  for (const FindData& e : entries) {
    if (e.attributes & attr::kDirectory) continue;
    if (env_.yield) env_.yield();
    std::string lower = e.name;
    // Lower-cases ASCII letters only, so "Desktop.INI" is skipped as well.
    std::transform(lower.begin(), lower.end(), lower.begin(), [](char c) { return c >= 'A' && c <= 'Z' ? c + 32 : c; });
    if (lower == "desktop.ini") continue;
    const std::string path = folder + "\\" + e.name;
    ListRow row;
    row.text = PathPart(path, 2);
    // The shown path is the enabled startup folder even for a parked file, which is where Enable
    // moves it back to.
    row.sub_items = {shown_path, kNone, path, "Optional", status};
    env_.list->AddRow(std::move(row), 1 << 30);
  }
  return true;
}

void StartupManager::RefreshStartupList() {
  // The list is cleared first, so each refresh rebuilds every row and row indexes can change.
  env_.list->Clear();
  for (const RegistryLocation& l : kRegistryLocations) AddRegistryRows(l.root, l.key, l.status);
  const std::string user = SpecialFolder(*env_.fs, SpecialFolderId::kStartup);
  const std::string common = SpecialFolder(*env_.fs, SpecialFolderId::kCommonStartup);
  // A folder that cannot be opened ends the refresh: the ones after it are not listed.
  AddFolderRows(user, user, kEnable) && AddFolderRows(common, common, kEnable) &&
      AddFolderRows(DisabledUserFolder(), user, kDisable) && AddFolderRows(DisabledCommonFolder(), common, kDisable);
}

StartupMenuState StartupManager::MenuState() const {
  StartupMenuState s;
  const std::vector<ListRow> rows = env_.list->Rows();
  for (const ListRow& r : rows) {
    if (!r.selected) continue;
    // Each selected row overwrites both flags, so the last selected row decides. With nothing
    // selected both flags stay false.
    s.enable = r.Column(6) != kEnable;
    s.disable = r.Column(6) == kEnable;
  }
  return s;
}

int StartupManager::FirstSelected() const {
  const std::vector<ListRow> rows = env_.list->Rows();
  for (size_t i = 0; i < rows.size(); ++i) {
    if (rows[i].selected) return static_cast<int>(i);
  }
  return -1;
}

// Because of the refresh, rows and their indexes change after every successful command.
void StartupManager::Success() {
  env_.messages->Show("Success !", kApplicationTitle, MessageIcon::kInformation, MessageButtons::kOk);
  RefreshStartupList();
}

bool StartupManager::MoveFolderFile(const std::string& file, const std::string& target, const std::string& failure) {
  // Moving a file onto itself would copy it over itself and then delete the only copy.
  if (SameText(file, target)) {
    // Only the text before the first "\r" is shown, so "Can't Enable !\rFile is in Use !" shows
    // "Can't Enable !".
    env_.messages->Notify(failure.substr(0, failure.find('\r')));
    return false;
  }
  // Processes running the file are ended first, but only when a process interface is given.
  if (env_.processes) KillProcessesByName(*env_.processes, file);
  if (!CopyFileTo(*env_.fs, file, target, false) || !DeleteFileForced(*env_.fs, file)) {
    env_.messages->Notify(failure);
    // If either step fails, the copy at the target is removed. So when the source could not be
    // deleted, the entry stays only where it was.
    DeleteFileForced(*env_.fs, target);
    return false;
  }
  return true;
}

bool StartupManager::Enable(const ListRow& row) {
  const std::string& name = row.text;
  const std::string& path = row.Column(2);
  const std::string& data = row.Column(3);
  if (data != kNone) {
    // The value is removed from the key it was listed under and written under the same root's Run
    // key with the same name and data.
    env_.registry->RegDeleteValueOf(RootOf(path), KeyOf(path), name);
    env_.registry->RegWriteString(RootOf(path), kRun, name, data);
  } else {
    const std::string& file = row.Column(4);
    if (!MoveFolderFile(file, path + "\\" + PathPart(file, 1), "Can't Enable !\rFile is in Use !")) return false;
  }
  Success();
  return true;
}

bool StartupManager::Disable(const ListRow& row) {
  const std::string& name = row.text;
  const std::string& path = row.Column(2);
  const std::string& data = row.Column(3);
  if (data != kNone) {
    // The Run- key is created first so the write below has a key to go into.
    env_.registry->RegCreateKeyPath(RootOf(path), kRunDisabled);
    env_.registry->RegDeleteValueOf(RootOf(path), KeyOf(path), name);
    env_.registry->RegWriteString(RootOf(path), kRunDisabled, name, data);
  } else {
    // The folder above them may be missing too (a fresh AppFolder): it is made first.
    for (const std::string& f : {env_.app_folder + "\\Plus Fitur", env_.app_folder + "\\Plus Fitur\\Startup Manager",
                                 DisabledUserFolder(), DisabledCommonFolder()}) {
      if (!FolderExists(*env_.fs, f)) env_.fs->CreateFolder(f);
    }
    const std::string common = SpecialFolder(*env_.fs, SpecialFolderId::kCommonStartup);
    // Files from the common startup folder go to Disable-AU, and a file from any other path goes
    // to Disable-CU.
    const std::string target = (path == common ? DisabledCommonFolder() : DisabledUserFolder()) + "\\";
    const std::string& file = row.Column(4);
    if (!MoveFolderFile(file, target + PathPart(file, 1), "Can't Disable !")) return false;
  }
  Success();
  return true;
}

bool StartupManager::Delete(const ListRow& row) {
  const std::string& path = row.Column(2);
  if (row.Column(3) != kNone) {
    env_.registry->RegDeleteValueOf(RootOf(path), KeyOf(path), row.text);
  } else {
    const std::string& file = row.Column(4);
    // Processes running the file are ended before the delete is tried.
    if (env_.processes) KillProcessesByName(*env_.processes, file);
    if (!DeleteFileForced(*env_.fs, file)) {
      env_.messages->Notify("Can't delete Startup !\rFile is in use !");
      return false;
    }
  }
  Success();
  return true;
}

bool StartupManager::MenuCommand(const std::string& control) {
  if (control == "mnRef") {
    RefreshStartupList();
    return true;
  }
  // These two commands act on every selected row, not only the first. They return true whenever a
  // row is selected, even if its file is missing or no shell is set.
  if (control == "mnEx" || control == "mnP") {
    bool any = false;
    for (const ListRow& r : env_.list->Rows()) {
      if (!r.selected) continue;
      any = true;
      const std::string& file = r.Column(4);
      if (!Exists(file)) {
        env_.messages->Show("Can't find file !", "Warning !", MessageIcon::kWarning, MessageButtons::kOk);
      } else if (env_.shell && control == "mnEx") {
        ExploreFile(*env_.fs, *env_.shell, file);
      } else if (env_.shell) {
        ShowFileProperties(*env_.fs, *env_.shell, file);
      }
    }
    return any;
  }
  const int i = FirstSelected();
  if (i < 0) return false;
  // The row is copied because the Success refresh inside each command clears the list that Row()
  // reads from.
  const ListRow row = env_.list->Row(i);
  if (control == "mnES") return Enable(row);
  if (control == "mnDS") return Disable(row);
  if (control == "mnDelS") return Delete(row);
  return false;
}

}  // namespace zefo
