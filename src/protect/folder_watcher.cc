/*
 * Follows the shell's open windows and has the files of each folder they show checked.
 * FolderWatcher keeps one Watcher per window index, with element 0 always present, and adds and
 * attaches them through Intip and CompactObject. Each Watcher reports its window's path to
 * PathChange on attach and on DocumentComplete, and PathChange hands a scan to run_scan or runs it
 * inline. State is guarded by the owner's mu_, and the shared alive_ flag stops scans that outlive
 * the object.
 */
#include "protect/folder_watcher.h"

#include "protect/validate_path.h"

namespace zefo {
namespace {

// Strips spaces at both ends only: " C:\a " gives "C:\a", and a text of only spaces gives "".
std::string Trimmed(const std::string& s) {
  const size_t b = s.find_first_not_of(' ');
  if (b == std::string::npos) return "";
  return s.substr(b, s.find_last_not_of(' ') - b + 1);
}

}  // namespace

// Drops any earlier window first; a window without a folder view stays connected, and the path is
// reported only when it is non-blank after ValidatePath.
bool Watcher::AddSubClass(const std::shared_ptr<ShellWindow>& window) {
  std::lock_guard lock(owner_->mu_);
  SetIENothing();
  if (!window) return false;
  window_ = window;
  window_->Connect(this);
  folder_view_ = window_->ShowsFolderView();
  if (!folder_view_) return false;
  handle_ = window_->Handle();
  const std::string path = ValidatePath(window_->LocationUrl());
  if (!Trimmed(path).empty()) owner_->PathChange(path);
  // The selection step raises events that the protection window does not handle.
  return true;
}

void Watcher::SetIENothing() {
  std::lock_guard lock(owner_->mu_);
  if (window_) window_->Disconnect(this);
  window_.reset();
  folder_view_ = false;
  handle_ = 0;
}

// Asks the window for its handle each time instead of reading handle_, and gives 0 when there is
// no window.
int32_t Watcher::IEKey() const {
  std::lock_guard lock(owner_->mu_);
  return window_ ? window_->Handle() : 0;
}

void Watcher::DocumentComplete(ShellWindow* source, const std::string& location_url) {
  std::lock_guard lock(owner_->mu_);
  if (source != window_.get()) return;  // an event of a window this watcher no longer follows
  owner_->PathChange(location_url);
}

void Watcher::TitleChange(ShellWindow* source, const std::string&) {
  std::lock_guard lock(owner_->mu_);
  if (source != window_.get()) return;
  folder_view_ = window_->ShowsFolderView();
}

void Watcher::OnQuit(ShellWindow* source) {
  std::lock_guard lock(owner_->mu_);
  if (source != window_.get()) return;
  handle_ = 0;
  window_->Disconnect(this);
  window_.reset();
  folder_view_ = false;
}

// Watcher 0 is created here and never removed; CompactObject shrinks the list back to it.
FolderWatcher::FolderWatcher(FolderWatcherEnvironment env) : env_(std::move(env)) {
  watchers_.push_back(std::make_unique<Watcher>(this));
}

// Clearing alive_ after Stop makes any scan still queued return without touching this object.
FolderWatcher::~FolderWatcher() {
  Stop();
  *alive_ = false;
}

void FolderWatcher::Stop() {
  std::unique_ptr<ShellWindows> shell;
  {
    std::lock_guard lock(mu_);
    for (auto& w : watchers_) w->SetIENothing();
    if (shell_) shell_->SetWindowRegistered(nullptr);
    // The shell is destroyed only after mu_ is released, because its event handlers lock mu_ while
    // its thread is being ended.
    shell = std::move(shell_);
  }
  shell.reset();  // its thread ends: no event arrives after this
}

void FolderWatcher::CompactObject() {
  std::unique_ptr<ShellWindows> old;
  {
    std::lock_guard lock(mu_);
    // Makes Intip ignore registrations until the rebuild ends; extra watchers go to retired_
    // instead of being destroyed.
    rebuilding_ = true;
    for (auto& w : watchers_) w->SetIENothing();
    if (shell_) shell_->SetWindowRegistered(nullptr);
    old = std::move(shell_);
    while (watchers_.size() > 1) {
      retired_.push_back(std::move(watchers_.back()));
      watchers_.pop_back();
    }
  }
  old.reset();
  std::lock_guard lock(mu_);
  shell_ = env_.shell_windows ? env_.shell_windows() : nullptr;
  if (shell_) {
    shell_->SetWindowRegistered([this] { Intip(); });
    const int count = shell_->Count();
    for (int n = 0; n < count; ++n) {
      // With 3 windows, watchers 1 and 2 are appended in turn, and each is then attached to item
      // n.
      if (n > 0) AddIEObjLocked(n);
      if (n < static_cast<int>(watchers_.size())) watchers_[n]->AddSubClass(shell_->Item(n));
    }
  }
  rebuilding_ = false;
}

void FolderWatcher::Intip() {
  std::lock_guard lock(mu_);
  if (rebuilding_ || !shell_) return;
  const int last = shell_->Count() - 1;
  for (int i = 0; i <= last; ++i) {
    // With one watcher and last 2, the call for i 0 is ignored and the calls for 1 and 2 each
    // append a watcher.
    if (static_cast<int>(watchers_.size()) - 1 < last) AddIEObjLocked(i);
    std::shared_ptr<ShellWindow> item = shell_->Item(i);
    const int32_t h = item ? item->Handle() : 0;
    // A window that no watcher reports is attached to watcher i, replacing whatever that watcher
    // followed.
    if (!FindIDLocked(h) && i < static_cast<int>(watchers_.size())) {
      watchers_[i]->EnabledMonitoring(true);
      watchers_[i]->AddSubClass(item);
    }
  }
}

void FolderWatcher::AddIEObj(int n) {
  std::lock_guard lock(mu_);
  AddIEObjLocked(n);
}

void FolderWatcher::AddIEObjLocked(int n) {
  // Elements are numbered without gaps: element n exists once n - 1 does.
  if (n < static_cast<int>(watchers_.size()) || n != static_cast<int>(watchers_.size())) return;
  watchers_.push_back(std::make_unique<Watcher>(this));
}

bool FolderWatcher::FindID(int32_t handle) {
  std::lock_guard lock(mu_);
  return FindIDLocked(handle);
}

// A handle of 0 is found whenever some watcher has no window, since IEKey then gives 0.
bool FolderWatcher::FindIDLocked(int32_t handle) const {
  bool found = false;
  for (const auto& w : watchers_) {
    if (w->IEKey() == handle) found = true;  // every watcher is asked
  }
  return found;
}

int FolderWatcher::watcher_count() const {
  std::lock_guard lock(mu_);
  return static_cast<int>(watchers_.size());
}

int32_t FolderWatcher::IEKey(int n) const {
  std::lock_guard lock(mu_);
  return n >= 0 && n < static_cast<int>(watchers_.size()) ? watchers_[n]->IEKey() : 0;
}

bool FolderWatcher::Monitoring(int n) const {
  std::lock_guard lock(mu_);
  return n >= 0 && n < static_cast<int>(watchers_.size()) && watchers_[n]->monitoring();
}

// Its callers, AddSubClass and DocumentComplete, hold mu_, which covers waiting_ here.
void FolderWatcher::PathChange(const std::string& path) {
  if (!env_.protection_active || !*env_.protection_active || !shell_) return;
  // A folder shown again while its check still waits is checked once.
  if (!waiting_.insert(path).second) return;
  // The scan holds its own reference to the flag, so the flag can still be read after the
  // FolderWatcher is gone.
  std::shared_ptr<std::atomic<bool>> alive = alive_;
  auto scan = [this, path, alive] {
    if (!*alive) return;
    {
      std::lock_guard lock(mu_);
      // Because the path leaves waiting_ as its scan starts, a later show during the scan can
      // queue another scan.
      waiting_.erase(path);
    }
    // Every folder a window showed is checked to its end, also when the window has moved on.
    ScanOpenedFolder(path, [alive] { return !*alive; });
    if (!*alive) return;
    if (env_.detection_rows && env_.detection_rows() > 0 && env_.show_window) env_.show_window();
  };
  if (env_.run_scan) {
    env_.run_scan(std::move(scan));
  } else {
    scan();
  }
}

void FolderWatcher::ScanOpenedFolder(const std::string& folder, const std::function<bool()>& stale) {
  if (!env_.fs) return;
  // "C:\Users" becomes "C:\Users\"; a failed listing checks nothing, and subfolders are skipped
  // rather than entered.
  const std::string base = !folder.empty() && folder.back() == '\\' ? folder : folder + '\\';
  std::vector<FindData> entries;
  if (!env_.fs->ListFolder(base, &entries, FileSystem::Listing::kKinds)) return;
  for (const FindData& e : entries) {
    if (stale && stale()) return;
    const std::string name = e.name.substr(0, e.name.find('\0'));
    if (name == "." || name == ".." || (e.attributes & attr::kDirectory)) continue;
    if (env_.check_file) env_.check_file(base + name);
  }
}

}  // namespace zefo
