// The process manager page: every process of the machine in lvProcess with its ids, flags,
// image size and path, and the list menu's commands — kill (never this program itself),
// pause, resume, refresh, explore.
#pragma once

#include <functional>
#include <string>

#include "core/file_access.h"
#include "core/message_sink.h"
#include "platform/process_table.h"
#include "platform/shell.h"
#include "scan/result_list.h"

namespace zefo {

struct ProcessManagerEnvironment {
  ProcessTable* table = nullptr;
  FileAccess* files = nullptr;   // the lock table that keeps killed programs' files shut
  Shell* shell = nullptr;        // Explore Selected Process
  MessageSink* messages = nullptr;
  ResultList* list = nullptr;    // lvProcess
  uint32_t own_id = 0;           // this program's process
  std::string own_path;          // this program's image as the table reports it
  // The startup entries' file paths (the startup manager's list); none: every count is 0.
  std::function<std::vector<std::string>()> startup_paths;
};

// "1,234,567"; empty text for 0.
std::string GroupedSize(int64_t bytes);
// True for the attribute words of a hidden file that the list shows ghosted.
bool HasHiddenAttributes(FileSystem& fs, const std::string& path);

class ProcessManager {
 public:
  explicit ProcessManager(ProcessManagerEnvironment env) : env_(std::move(env)) {}

  // Empties lvProcess and fills it again, one row per process.
  void RefreshProcessList();
  // "mnKillProc", "mnPause", "mnResProc", "mnRefreshP", "mnExpProc".
  void MenuCommand(const std::string& control);

 private:
  void KillFirstSelected();

  ProcessManagerEnvironment env_;
};

}  // namespace zefo
