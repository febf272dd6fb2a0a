// The startup manager: what starts at logon (values of the Run-type keys and files in the
// two startup folders) in lvStartup, each entry rated, and the list menu's commands that
// disable (park in a "Run-" key or a "Disable-" folder of the program's own), enable and
// delete an entry. The same enumeration, shorter, gives the process manager its counts.
#pragma once

#include <string>
#include <vector>

#include "core/message_sink.h"
#include "core/registry_layer.h"
#include "platform/file_system.h"
#include "platform/processes.h"
#include "platform/shell.h"
#include "scan/result_list.h"
#include "detection/detection_record.h"

namespace zefo {

struct StartupEnvironment {
  RegistryLayer* registry = nullptr;
  FileSystem* fs = nullptr;
  Processes* processes = nullptr;  // the programs a moved or deleted file runs are ended
  MessageSink* messages = nullptr;
  Shell* shell = nullptr;          // Explore File and Properties
  ResultList* list = nullptr;      // lvStartup
  std::string app_folder;          // machine path; the "Disable-" folders live below it
  YieldHook yield;                 // before each folder file of a refresh
};

// The list's row icons.
enum StartupIcon { kStartupIconProgram = 0, kStartupIconMissing = 1 };

// ListStartupPaths gives at most this many paths.
constexpr int kStartupPathLimit = 101;

// Which of the menu's two switching commands a right-click enables.
struct StartupMenuState {
  bool enable = false;   // mnES
  bool disable = false;  // mnDS
};

class StartupManager {
 public:
  explicit StartupManager(StartupEnvironment env) : env_(std::move(env)) {}

  // The file a startup command names, or "Failed !".
  std::string CommandFilePath(const std::string& command);
  // The file paths of the enabled entries (and the disabled HKLM ones), then with folders
  // the files of the two startup folders; at most kStartupPathLimit.
  std::vector<std::string> ListStartupPaths(bool include_folders);
  // Empties lvStartup and lists the ten locations again.
  void RefreshStartupList();
  // The state of mnES and mnDS for the selected rows.
  StartupMenuState MenuState() const;
  // "mnRef", "mnES", "mnDS", "mnDelS", "mnEx", "mnP". False when the command failed or
  // did nothing (no row selected, an unknown control).
  bool MenuCommand(const std::string& control);

  // The folders that park disabled startup-folder files.
  std::string DisabledUserFolder() const;
  std::string DisabledCommonFolder() const;

 private:
  bool Exists(const std::string& path);
  int FirstSelected() const;
  bool Enable(const ListRow& row);
  bool Disable(const ListRow& row);
  bool Delete(const ListRow& row);
  // Moves a startup-folder file (its processes ended first); false with the message shown.
  bool MoveFolderFile(const std::string& file, const std::string& target, const std::string& failure);
  void AddRegistryRows(const char* root, const char* key, const char* status);
  bool AddFolderRows(const std::string& folder, const std::string& shown_path, const char* status);
  void Success();

  StartupEnvironment env_;
};

}  // namespace zefo
