/*
 * Each FakeShellWindow keeps its handle, URL and folder-view flag under its own lock and calls its
 * single listener at once. FakeShell owns the ordered window list, which every Collection reads.
 * Open appends a window and calls each live collection's registered handler. Close removes a
 * window and then raises OnQuit. Events and handlers run after the lock is released.
 */
#include "platform/fake/fake_shell_windows.h"

#include <algorithm>

namespace zefo {
namespace {

// What a navigation reports: the folder path of a "file:///" URL, else the address.
std::string LocationOf(const std::string& url) {
  if (url.rfind("file:///", 0) != 0) return url;
  std::string path;
  for (size_t i = 8; i < url.size(); ++i) {
    if (url[i] == '/') {
      path += '\\';
    } else if (url[i] == '%' && i + 2 < url.size()) {
      path += static_cast<char>(std::stoi(url.substr(i + 1, 2), nullptr, 16));
      i += 2;
    } else {
      path += url[i];
    }
  }
  return path;
}

}  // namespace

int32_t FakeShellWindow::Handle() {
  std::lock_guard lock(mu_);
  return handle_;
}

std::string FakeShellWindow::LocationUrl() {
  std::lock_guard lock(mu_);
  return url_;
}

bool FakeShellWindow::ShowsFolderView() {
  std::lock_guard lock(mu_);
  return folder_view_;
}

void FakeShellWindow::Connect(ShellWindowListener* listener) {
  std::lock_guard lock(mu_);
  listener_ = listener;
}

void FakeShellWindow::Disconnect(ShellWindowListener* listener) {
  std::lock_guard lock(mu_);
  // Only the connected listener can disconnect itself, so a stale one leaves a newer one in place.
  if (listener_ == listener) listener_ = nullptr;
}

ShellWindowListener* FakeShellWindow::listener() {
  std::lock_guard lock(mu_);
  return listener_;
}

void FakeShellWindow::Navigate(const std::string& url, bool folder_view) {
  {
    std::lock_guard lock(mu_);
    url_ = url;
    folder_view_ = folder_view;
  }
  // The listener is fetched again before each event and called outside the lock, so one that
  // disconnects in TitleChange gets no DocumentComplete.
  if (ShellWindowListener* l = listener()) l->TitleChange(this, url);
  if (ShellWindowListener* l = listener()) l->DocumentComplete(this, LocationOf(url));
}

void FakeShellWindow::Close() {
  {
    std::lock_guard lock(mu_);
    // A handle of 0 marks the window as closed.
    handle_ = 0;
  }
  if (ShellWindowListener* l = listener()) l->OnQuit(this);
}

// A view of the shell's window list. It is entered in collections_ for as long as it lives, so
// Open can reach its WindowRegistered handler.
class FakeShell::Collection : public ShellWindows {
 public:
  explicit Collection(FakeShell* shell) : shell_(shell) {
    std::lock_guard lock(shell_->mu_);
    shell_->collections_.push_back(this);
  }
  ~Collection() override {
    std::lock_guard lock(shell_->mu_);
    std::erase(shell_->collections_, this);
  }
  int Count() override {
    std::lock_guard lock(shell_->mu_);
    return static_cast<int>(shell_->windows_.size());
  }
  std::shared_ptr<ShellWindow> Item(int index) override {
    std::lock_guard lock(shell_->mu_);
    if (index < 0 || index >= static_cast<int>(shell_->windows_.size())) return nullptr;
    return shell_->windows_[index];
  }
  void SetWindowRegistered(std::function<void()> handler) override {
    std::lock_guard lock(shell_->mu_);
    registered_ = std::move(handler);
  }
  // The handler runs from a copy taken under the lock, so it may replace itself through
  // SetWindowRegistered.
  void Registered() {
    std::function<void()> handler;
    {
      std::lock_guard lock(shell_->mu_);
      handler = registered_;
    }
    if (handler) handler();
  }

 private:
  FakeShell* shell_;
  std::function<void()> registered_;
};

std::shared_ptr<FakeShellWindow> FakeShell::Open(const std::string& url, bool folder_view) {
  std::shared_ptr<FakeShellWindow> w;
  std::vector<Collection*> collections;
  {
    std::lock_guard lock(mu_);
    w = std::make_shared<FakeShellWindow>(next_handle_++, url, folder_view);
    windows_.push_back(w);
    collections = collections_;
  }
  for (Collection* c : collections) c->Registered();
  return w;
}

// The window is removed before OnQuit, so a listener already sees it gone from every collection.
void FakeShell::Close(const std::shared_ptr<FakeShellWindow>& window) {
  {
    std::lock_guard lock(mu_);
    std::erase(windows_, window);
  }
  window->Close();
}

ShellWindowsFactory FakeShell::factory() {
  // The factory captures this, so the shell must outlive the factory and every collection it
  // makes.
  return [this]() -> std::unique_ptr<ShellWindows> {
    ++collections_made_;
    return std::make_unique<Collection>(this);
  };
}

}  // namespace zefo
