/*
 * Upper-cases both the process path and the script host path before comparing them, so a host path
 * that differs only in case is still ended.
 */
#include "scan/memory_scan.h"

#include "core/file_helpers.h"
#include "platform/machine_path.h"

namespace zefo {

void MemoryScan::ScanProcesses(bool with_modules, ScanProgress& progress) {
  // Without either service there is nothing to list or test, so the pass returns before any total
  // is set.
  if (!env_.processes || !env_.fs) return;
  const std::vector<ProcessInfo> processes = env_.processes->List();
  if (processes.empty()) return;
  // The total: every process and, for each, its modules (listed here and again below).
  int64_t total = static_cast<int64_t>(processes.size());
  // The module lists are fetched here and again in ScanProcessModules, so a module that appears or
  // goes in between makes the reached count differ from the total.
  for (const ProcessInfo& p : processes) total += static_cast<int64_t>(env_.processes->Modules(p.id).size());
  progress.SetTotal(total);
  const std::string script_host = AsciiUpper(SpecialFolder(*env_.fs, SpecialFolderId::kWindows) + "\\System32\\wscript.exe");
  for (const ProcessInfo& p : processes) {
    const std::string& path = p.image_path;
    progress.SetCurrentFolder("(" + std::to_string(p.id) + ") - " + path);
    if (!path.empty() && AsciiUpper(path) == script_host) {
      // The ended process's modules are skipped but were already counted in the total, so reached
      // ends below total.
      env_.processes->Terminate(p.id, 0);  // neither counted nor checked
      continue;
    }
    progress.FileReached();
    // A process with an empty path or a missing file is counted by FileReached but never handed to
    // Check.
    if (!path.empty() && FileExists(*env_.fs, path)) progress.Check(path);
    if (!progress.Running()) return;
    // A false result from the module pass means Stop was seen, so the whole pass returns, not just
    // this process.
    if (with_modules && !ScanProcessModules(p.id, progress)) return;
  }
}

bool MemoryScan::ScanProcessModules(uint32_t process_id, ScanProgress& progress) {
  for (const ModuleInfo& m : env_.processes->Modules(process_id)) {
    progress.FileReached();
    if (!m.path.empty() && FileExists(*env_.fs, m.path)) progress.Check(m.path);
    if (!progress.Running()) return false;
  }
  return true;
}

}  // namespace zefo
