// Shell windows for tests: windows opened, navigated and closed by the test, events delivered
// at once on the calling thread.
#pragma once

#include <mutex>
#include <vector>

#include "platform/shell_windows.h"

namespace zefo {

class FakeShell;

class FakeShellWindow : public ShellWindow {
 public:
  FakeShellWindow(int32_t handle, std::string url, bool folder_view)
      : handle_(handle), url_(std::move(url)), folder_view_(folder_view) {}
  int32_t Handle() override;
  std::string LocationUrl() override;
  bool ShowsFolderView() override;
  void Connect(ShellWindowListener* listener) override;
  void Disconnect(ShellWindowListener* listener) override;

  // The test's actions: a navigation to a location URL (DocumentComplete with its folder
  // path), closing (OnQuit).
  void Navigate(const std::string& url, bool folder_view = true);
  void Close();
  ShellWindowListener* listener();

 private:
  std::recursive_mutex mu_;
  int32_t handle_;
  std::string url_;
  bool folder_view_;
  ShellWindowListener* listener_ = nullptr;
};

// The shell: its windows in order. Collections made by factory() all show the same windows.
class FakeShell {
 public:
  // Opens a window at the end of the collection and raises WindowRegistered.
  std::shared_ptr<FakeShellWindow> Open(const std::string& url, bool folder_view = true);
  // Closes a window (OnQuit) and takes it out of the collection.
  void Close(const std::shared_ptr<FakeShellWindow>& window);
  ShellWindowsFactory factory();
  int collections_made() const { return collections_made_; }

 private:
  class Collection;
  std::recursive_mutex mu_;
  std::vector<std::shared_ptr<FakeShellWindow>> windows_;
  std::vector<Collection*> collections_;
  int32_t next_handle_ = 0x1000;
  int collections_made_ = 0;
};

}  // namespace zefo
