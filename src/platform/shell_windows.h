// The shell's open folder windows: a collection in the shell's order, each window with its
// handle, its location and its events, and an event when a window opens. On Windows this is
// the shell-windows automation collection; on Linux the file manager's open windows.
//
// Implementations deliver events on a thread of their own, holding none of their locks, so a
// listener may call back into the windows. Connect and Disconnect may be called from any
// thread; an event already on its way may still arrive after Disconnect, so a listener checks
// the window an event comes from. Listeners must outlive the collection that made the window.
#pragma once

#include <cstdint>
#include <functional>
#include <memory>
#include <string>

namespace zefo {

class ShellWindow;

class ShellWindowListener {
 public:
  virtual ~ShellWindowListener() = default;
  // The window finished showing a new location: the folder's machine path ("C:\dir"), or
  // for a place that is no folder (a web page, a search) its address.
  virtual void DocumentComplete(ShellWindow* source, const std::string& location) = 0;
  virtual void TitleChange(ShellWindow* source, const std::string& title) = 0;
  // The window closed.
  virtual void OnQuit(ShellWindow* source) = 0;
};

class ShellWindow {
 public:
  virtual ~ShellWindow() = default;
  // The window's handle as it reports it now: stable while the window lives, 0 once closed.
  virtual int32_t Handle() = 0;
  // The location it shows as the shell writes a location URL ("file:///C:/My%20Files");
  // empty when it cannot be read.
  virtual std::string LocationUrl() = 0;
  // True when its document is a folder view (not a web page or a search).
  virtual bool ShowsFolderView() = 0;
  // The window's events go to listener (one listener a window; a new one replaces it).
  virtual void Connect(ShellWindowListener* listener) = 0;
  virtual void Disconnect(ShellWindowListener* listener) = 0;
};

class ShellWindows {
 public:
  virtual ~ShellWindows() = default;
  virtual int Count() = 0;
  // The window at a position; nullptr outside 0 .. Count() - 1.
  virtual std::shared_ptr<ShellWindow> Item(int index) = 0;
  // Called each time a window opens (WindowRegistered); an empty handler stops the calls.
  virtual void SetWindowRegistered(std::function<void()> handler) = 0;
};

// Opens a new collection of the shell's windows; nullptr when the shell cannot be reached.
using ShellWindowsFactory = std::function<std::unique_ptr<ShellWindows>()>;

}  // namespace zefo
