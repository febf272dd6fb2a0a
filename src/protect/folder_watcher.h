// Real-time protection's folder watcher: one watcher (rtp_mode) per open shell window, bound
// by position, reporting the folder its window shows; the protection window's half keeps one
// watcher per window (CompactObject at load, Intip on every new window) and scans the files
// directly in each reported folder while protection is on.
//
// Events arrive on the shell's thread; every entry point takes the watcher's lock. Folder
// scans run through run_scan (a thread of the program's; at once when empty), never under the
// lock, and each runs to its end, also when its window closed, navigated or was bound anew
// meanwhile; a folder reported again while its scan still waits is scanned once. Only the
// watcher's end stops a scan (at its next file).
#pragma once

#include <atomic>
#include <functional>
#include <memory>
#include <mutex>
#include <set>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/shell_windows.h"

namespace zefo {

struct FolderWatcherEnvironment {
  ShellWindowsFactory shell_windows;
  FileSystem* fs = nullptr;
  // The per-file check of real-time protection; its rows go to the protection window's list.
  std::function<void(const std::string& path)> check_file;
  std::atomic<bool>* protection_active = nullptr;  // none: never on
  // Rows in the protection window's list now.
  std::function<int()> detection_rows;
  // Restores, shows and raises the protection window (above all others).
  std::function<void()> show_window;
  // Runs a folder scan; the program hands it to a thread that runs one folder at a time.
  // Every scan handed over must have run or been dropped before the watcher is destroyed.
  std::function<void(std::function<void()>)> run_scan;
};

class FolderWatcher;

// rtp_mode: follows one shell window and its folder view.
class Watcher : public ShellWindowListener {
 public:
  explicit Watcher(FolderWatcher* owner) : owner_(owner) {}

  // Binds to a window: its events, its folder view, its handle, then reports its location.
  // False when it shows no folder view (the window's events stay connected then).
  bool AddSubClass(const std::shared_ptr<ShellWindow>& window);
  void SetIENothing();
  // The bound window's handle as it reports it now; 0 when unbound.
  int32_t IEKey() const;
  void EnabledMonitoring(bool on) { monitoring_ = on; }
  bool monitoring() const { return monitoring_; }
  bool bound() const { return window_ != nullptr; }
  int32_t stored_handle() const { return handle_; }

  void DocumentComplete(ShellWindow* source, const std::string& location_url) override;
  void TitleChange(ShellWindow* source, const std::string& title) override;
  void OnQuit(ShellWindow* source) override;

 private:
  friend class FolderWatcher;
  FolderWatcher* owner_;
  std::shared_ptr<ShellWindow> window_;  // IEObject
  bool folder_view_ = false;             // SpaceIE
  bool monitoring_ = false;
  int32_t handle_ = 0;
};

class FolderWatcher {
 public:
  explicit FolderWatcher(FolderWatcherEnvironment env);
  // Stops following the windows; scans still queued find themselves stale.
  ~FolderWatcher();
  // Stops following the windows: no event arrives and no scan is handed over afterwards.
  void Stop();
  FolderWatcher(const FolderWatcher&) = delete;
  FolderWatcher& operator=(const FolderWatcher&) = delete;

  // Rebuilds the watchers from scratch over a new collection: watcher n bound to window n.
  void CompactObject();
  // A window opened: watchers for every position, and the windows that no watcher holds bound.
  void Intip();
  // Creates watcher n when it does not exist yet.
  void AddIEObj(int n);
  // True when some watcher's window has this handle.
  bool FindID(int32_t handle);

  int watcher_count() const;
  // Watcher n's IEKey and monitoring flag (0 and false when it does not exist).
  int32_t IEKey(int n) const;
  bool Monitoring(int n) const;

  // The files directly in folder, each to the per-file check; stale() is asked before each.
  void ScanOpenedFolder(const std::string& folder, const std::function<bool()>& stale = nullptr);

 private:
  friend class Watcher;
  // A watcher reported a location (lock held).
  void PathChange(const std::string& path);
  // Lock held.
  void AddIEObjLocked(int n);
  bool FindIDLocked(int32_t handle) const;

  FolderWatcherEnvironment env_;
  mutable std::recursive_mutex mu_;
  std::unique_ptr<ShellWindows> shell_;                 // ShellIE
  std::vector<std::unique_ptr<Watcher>> watchers_;      // rtp_mode1, element 0 from the start
  std::vector<std::unique_ptr<Watcher>> retired_;       // released by CompactObject, kept for late events
  bool rebuilding_ = false;
  std::set<std::string> waiting_;  // folders whose scans are queued and not started
  std::shared_ptr<std::atomic<bool>> alive_ = std::make_shared<std::atomic<bool>>(true);
};

}  // namespace zefo
