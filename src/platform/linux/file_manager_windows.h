// Shell windows on Linux: the file manager's open windows as it publishes them on the session
// bus (org.freedesktop.FileManager1, property OpenWindowsWithLocations: window key -> the
// URIs of its tabs, with PropertiesChanged on every change). A new key is a new window
// (WindowRegistered), a changed location a navigation (TitleChange, DocumentComplete with
// the folder's machine path), a key that vanished a closed window (OnQuit). Windows keep the
// order in which they appeared; each key keeps one handle for its life.
//
// A file manager that starts later is picked up when it takes its name; a bus that is not
// there gives an empty collection and no error. Events are delivered on the collection's
// own bus thread, which the destructor stops.
#pragma once

#include <map>
#include <memory>
#include <string>
#include <vector>

#include "platform/file_system.h"
#include "platform/shell_windows.h"

namespace zefo {

// One window of the published state: key and its tab locations (URIs, in tab order).
struct PublishedWindow {
  std::string key;
  std::vector<std::string> uris;
};

// Percent-decodes a "file://" URI to its host path; empty for other URIs or a foreign host.
std::string HostPathOfUri(const std::string& uri);

// The collection over a published state, without a bus: Update() takes each new state (what
// the bus thread does with every PropertiesChanged) and raises the events. Thread-safe.
class PublishedWindows : public ShellWindows {
 public:
  explicit PublishedWindows(FileSystem* fs) : fs_(fs) {}
  ~PublishedWindows() override;

  int Count() override;
  std::shared_ptr<ShellWindow> Item(int index) override;
  void SetWindowRegistered(std::function<void()> handler) override;

  // A new published state (the dict in the service's order). A window that is no longer in
  // it closed; the location of a window is the URI that is new among its tabs, or its first.
  void Update(const std::vector<PublishedWindow>& state);

 private:
  class Window;
  FileSystem* fs_;
  std::mutex mu_;
  std::vector<std::shared_ptr<Window>> windows_;  // in the order they appeared
  std::function<void()> registered_;
  int32_t next_handle_ = 0x00010000;
};

// The collection over the session bus ($DBUS_SESSION_BUS_ADDRESS); nullptr-free: without a
// bus it stays empty.
std::unique_ptr<ShellWindows> OpenFileManagerWindows(FileSystem* fs);

}  // namespace zefo

namespace zefo {

// The process that owns the file manager's name on the session bus; 0 when none does.
uint32_t FileManagerProcess();

// Ends the file manager that owns the name and starts its program again (no arguments,
// detached), as restarting the Explorer does. False when there is none.
bool RestartFileManager();

}  // namespace zefo
