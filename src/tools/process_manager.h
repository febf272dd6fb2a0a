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
  // Starts a program file (a machine path) again after a kill with restart: the file itself,
  // never a command line. None: nothing is started.
  std::function<bool(const std::string& path)> start_program;
};

// Ends a process (its threads suspended first). With restart its program file at path is
// started again; with lock the file is held open against use for the rest of the run. True
// when the process was ended; nothing else happens otherwise.
bool KillProcess(const ProcessManagerEnvironment& env, uint32_t id, const std::string& path, bool restart, bool lock);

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

  // What the list shows of its rows: those whose name, PID or host path holds the filter text
  // (ASCII letters in any case; empty: every row), kernel threads left out when asked (as
  // they are until the first call).
  void SetFilter(std::string text, bool hide_kernel_threads);
  bool filtering() const { return !filter_.empty() || hide_kernel_threads_; }
  bool Shows(const ListRow& row) const;

 private:
  void KillFirstSelected();

  ProcessManagerEnvironment env_;
  std::string filter_;  // upper case
  bool hide_kernel_threads_ = true;  // the user's programs first; the switch shows the rest
};

}  // namespace zefo
