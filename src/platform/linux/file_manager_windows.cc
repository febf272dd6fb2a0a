/*
 * Tracks the windows a file manager publishes in the OpenWindowsWithLocations property on the
 * session bus, and presents them as ShellWindow objects. BusWindows reads the property once at
 * start; a background thread then dispatches signals. A change that carries the value is applied
 * at once. An invalidation, or a new owner of the service name, sets a flag that makes the thread
 * read the property again, and the name going away closes every window. Update compares each
 * published state with the known windows under the collection's lock, then calls listeners and the
 * registration handler after releasing it. The file also finds and restarts the process that owns
 * the file manager name.
 */
#include "platform/linux/file_manager_windows.h"

#include <signal.h>
#include <systemd/sd-bus.h>
#include <unistd.h>

#include <algorithm>
#include <atomic>
#include <thread>

#include "platform/linux/linux_shell.h"
#include "platform/machine_path.h"

namespace zefo {
namespace {

constexpr char kService[] = "org.freedesktop.FileManager1";
constexpr char kPath[] = "/org/freedesktop/FileManager1";
constexpr char kProperty[] = "OpenWindowsWithLocations";

int Hex(char c) {
  if (c >= '0' && c <= '9') return c - '0';
  if (c >= 'a' && c <= 'f') return c - 'a' + 10;
  if (c >= 'A' && c <= 'F') return c - 'A' + 10;
  return -1;
}

// The trailing number of a key ("/org/gnome/Nautilus/window/12" -> 12), -1 without one.
long KeyNumber(const std::string& key) {
  size_t i = key.size();
  while (i > 0 && key[i - 1] >= '0' && key[i - 1] <= '9') --i;
  // At most nine digits, so std::stol cannot overflow. A key that ends in no digit gives -1.
  if (i == key.size() || key.size() - i > 9) return -1;
  return std::stol(key.substr(i));
}

}  // namespace

std::string HostPathOfUri(const std::string& uri) {
  std::string rest;
  if (uri.rfind("file:///", 0) == 0) {
    rest = uri.substr(7);
  } else if (uri.rfind("file://localhost/", 0) == 0) {
    rest = uri.substr(16);
  } else {
    return "";
  }
  std::string path;
  for (size_t i = 0; i < rest.size(); ++i) {
    const char c = rest[i];
    if (c == '\0') return "";  // no host path holds a NUL
    // A query or fragment ends the path.
    if (c == '?' || c == '#') break;
    // A % without two hex digits after it is kept as it is.
    if (c == '%' && i + 2 < rest.size()) {
      const int hi = Hex(rest[i + 1]), lo = Hex(rest[i + 2]);
      if (hi >= 0 && lo >= 0) {
        if (hi == 0 && lo == 0) return "";  // no host path holds a NUL
        path += static_cast<char>(hi * 16 + lo);
        i += 2;
        continue;
      }
    }
    path += c;
  }
  return path;
}

// Holds what callers and listeners read under the window's own lock; the public uris field is
// touched only by Update, under the collection's lock.
class PublishedWindows::Window : public ShellWindow {
 public:
  Window(int32_t handle, std::string key) : handle_(handle), key_(std::move(key)) {}

  int32_t Handle() override {
    std::lock_guard lock(mu_);
    // A closed window reports handle 0 while objects holding it still live.
    return closed_ ? 0 : handle_;
  }
  std::string LocationUrl() override {
    std::lock_guard lock(mu_);
    return url_;
  }
  bool ShowsFolderView() override {
    std::lock_guard lock(mu_);
    return folder_;
  }
  void Connect(ShellWindowListener* listener) override {
    std::lock_guard lock(mu_);
    listener_ = listener;
  }
  void Disconnect(ShellWindowListener* listener) override {
    std::lock_guard lock(mu_);
    if (listener_ == listener) listener_ = nullptr;
  }

  const std::string& key() const { return key_; }
  std::vector<std::string> uris;  // as last published (the collection's lock)

  // Sets the location; returns the listener to tell, and what to tell it.
  ShellWindowListener* Locate(const std::string& url, bool folder) {
    std::lock_guard lock(mu_);
    url_ = url;
    folder_ = folder;
    return listener_;
  }
  // Marks the window closed and hands back its listener, so OnQuit can be called after every lock
  // is released.
  ShellWindowListener* Close() {
    std::lock_guard lock(mu_);
    closed_ = true;
    return listener_;
  }

 private:
  std::mutex mu_;
  const int32_t handle_;
  const std::string key_;
  std::string url_;
  bool folder_ = false;
  bool closed_ = false;
  ShellWindowListener* listener_ = nullptr;
};

PublishedWindows::~PublishedWindows() = default;

int PublishedWindows::Count() {
  std::lock_guard lock(mu_);
  return static_cast<int>(windows_.size());
}

std::shared_ptr<ShellWindow> PublishedWindows::Item(int index) {
  std::lock_guard lock(mu_);
  if (index < 0 || index >= static_cast<int>(windows_.size())) return nullptr;
  // A shared pointer, so a window that a later Update removes stays usable by whoever holds it.
  return windows_[index];
}

void PublishedWindows::SetWindowRegistered(std::function<void()> handler) {
  std::lock_guard lock(mu_);
  registered_ = std::move(handler);
}

// Works in two phases. Under mu_ it drops windows whose key vanished, adds new keys with fresh
// handles and records location changes. Listener calls and the registration handler run
// afterwards, so no lock is held while they run.
void PublishedWindows::Update(const std::vector<PublishedWindow>& state) {
  struct Navigation {
    std::shared_ptr<Window> window;
    ShellWindowListener* listener;
    std::string location;
  };
  std::vector<std::pair<std::shared_ptr<Window>, ShellWindowListener*>> closed;
  std::vector<Navigation> navigations;
  int opened = 0;
  std::function<void()> registered;
  {
    std::lock_guard lock(mu_);
    // Closed: keys that are gone.
    for (auto it = windows_.begin(); it != windows_.end();) {
      const bool present = std::any_of(state.begin(), state.end(),
                                       [&](const PublishedWindow& p) { return p.key == (*it)->key(); });
      if (present) {
        ++it;
      } else {
        // The listener is captured now and told after the lock is released.
        closed.emplace_back(*it, (*it)->Close());
        it = windows_.erase(it);
      }
    }
    // New keys join in the order they were opened (their number), else in the dict's order
    // reversed (the newest window comes first there).
    std::vector<const PublishedWindow*> fresh;
    // Walked in reverse, so keys without numbers end up in the dict's reversed order.
    for (auto it = state.rbegin(); it != state.rend(); ++it) {
      const bool known = std::any_of(windows_.begin(), windows_.end(),
                                     [&](const std::shared_ptr<Window>& w) { return w->key() == it->key; });
      if (!known) fresh.push_back(&*it);
    }
    // Only pairs where both keys carry numbers are ordered, and any pair involving a numberless
    // key compares equal, so stable_sort keeps the reversed order there. Keys ending in 12 and 3
    // come out 3, then 12.
    std::stable_sort(fresh.begin(), fresh.end(), [](const PublishedWindow* a, const PublishedWindow* b) {
      return KeyNumber(a->key) >= 0 && KeyNumber(b->key) >= 0 && KeyNumber(a->key) < KeyNumber(b->key);
    });
    // Each new window takes the next handle from next_handle_.
    for (const PublishedWindow* p : fresh) windows_.push_back(std::make_shared<Window>(next_handle_++, p->key));
    opened = static_cast<int>(fresh.size());
    // Locations.
    for (const PublishedWindow& p : state) {
      auto w = std::find_if(windows_.begin(), windows_.end(),
                            [&](const std::shared_ptr<Window>& x) { return x->key() == p.key; });
      // An unchanged tab list does nothing, so republishing the same state sends no navigation.
      if (w == windows_.end() || (*w)->uris == p.uris) continue;
      std::string uri = p.uris.empty() ? std::string() : p.uris.front();
      // The location is the first URI not among the previous ones, or else the first tab. [a] to
      // [a, b] reports b; [a, b] to [a] reports a.
      for (const std::string& u : p.uris) {
        if (std::find((*w)->uris.begin(), (*w)->uris.end(), u) == (*w)->uris.end()) {
          uri = u;  // the tab that changed
          break;
        }
      }
      // A window seen for the first time gets its location silently; only later changes become
      // navigations.
      const bool was_new = (*w)->uris.empty();
      (*w)->uris = p.uris;
      const std::string host = HostPathOfUri(uri);
      const std::string machine = host.empty() ? std::string() : fs_->ToMachinePath(host);
      // Only a URI that maps to a drive path counts as a folder view. Anything else keeps the raw
      // URI with folder false.
      const bool folder = !machine.empty();
      ShellWindowListener* l = (*w)->Locate(folder ? ShellLocationUrl(machine) : uri, folder);
      if (!was_new && l) navigations.push_back({*w, l, folder ? machine : uri});
    }
    // Copied so that the handler runs outside the lock.
    registered = registered_;
  }
  for (auto& [window, listener] : closed) {
    if (listener) listener->OnQuit(window.get());
  }
  for (Navigation& n : navigations) {
    n.listener->TitleChange(n.window.get(), n.location);
    n.listener->DocumentComplete(n.window.get(), n.location);
  }
  // Called once for each window opened by this update.
  for (int i = 0; i < opened && registered; ++i) registered();
}

namespace {

// Reads an a{sas} value at the message's position.
bool ReadWindows(sd_bus_message* m, std::vector<PublishedWindow>* out) {
  // Reads each dict entry's key and then its string array. Any parse error fails the whole read,
  // so callers never apply a partial state.
  if (sd_bus_message_enter_container(m, 'a', "{sas}") < 0) return false;
  while (sd_bus_message_enter_container(m, 'e', "sas") > 0) {
    PublishedWindow w;
    const char* key = nullptr;
    if (sd_bus_message_read(m, "s", &key) < 0) return false;
    w.key = key ? key : "";
    if (sd_bus_message_enter_container(m, 'a', "s") < 0) return false;
    const char* uri = nullptr;
    while (sd_bus_message_read(m, "s", &uri) > 0) w.uris.push_back(uri ? uri : "");
    // Leaves the string array first, then the dict entry.
    if (sd_bus_message_exit_container(m) < 0 || sd_bus_message_exit_container(m) < 0) return false;
    out->push_back(std::move(w));
  }
  return sd_bus_message_exit_container(m) >= 0;
}

class BusWindows : public PublishedWindows {
 public:
  explicit BusWindows(FileSystem* fs) : PublishedWindows(fs) {
    // Without a session bus nothing is matched, fetched or started, and the collection stays
    // empty.
    if (sd_bus_open_user(&bus_) < 0) {
      bus_ = nullptr;
      return;
    }
    // Matches PropertiesChanged on the file manager's object path from any sender; the interface
    // is checked in the callback.
    sd_bus_match_signal(bus_, nullptr, nullptr, kPath, "org.freedesktop.DBus.Properties", "PropertiesChanged",
                        &BusWindows::OnPropertiesChanged, this);
    sd_bus_match_signal(bus_, nullptr, "org.freedesktop.DBus", "/org/freedesktop/DBus", "org.freedesktop.DBus",
                        "NameOwnerChanged", &BusWindows::OnNameOwnerChanged, this);
    // The first read runs on the constructing thread before the loop starts, so windows already
    // published exist when the constructor returns.
    Fetch();
    thread_ = std::thread([this] { Loop(); });
  }
  ~BusWindows() override {
    // The loop sees stop_ within one 100 ms wait, so the join is bounded. The bus is closed only
    // after the thread has stopped using it.
    stop_ = true;
    if (thread_.joinable()) thread_.join();
    if (bus_) sd_bus_flush_close_unref(bus_);
  }

 private:
  void Loop() {
    while (!stop_) {
      // Dispatches one pending message at a time, running the match callbacks on this thread.
      const int r = sd_bus_process(bus_, nullptr);
      if (r < 0) break;  // the bus went away: the windows stay as they were last published
      // A re-read asked for by a callback runs here, between messages, rather than inside the
      // callback.
      if (fetch_) {
        fetch_ = false;
        Fetch();
        continue;
      }
      if (r == 0) sd_bus_wait(bus_, 100000);  // 100 ms, so that stopping is prompt
    }
  }

  void Fetch() {
    sd_bus_error error = SD_BUS_ERROR_NULL;
    sd_bus_message* reply = nullptr;
    std::vector<PublishedWindow> state;
    if (sd_bus_get_property(bus_, kService, kPath, kService, kProperty, &error, &reply, "a{sas}") >= 0 &&
        ReadWindows(reply, &state)) {
      Update(state);
    }
    sd_bus_message_unref(reply);
    sd_bus_error_free(&error);
  }

  static int OnPropertiesChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    const char* interface = nullptr;
    // Changes of other interfaces on the same path are ignored.
    if (sd_bus_message_read(m, "s", &interface) < 0 || !interface || std::string(interface) != kService) return 0;
    if (sd_bus_message_enter_container(m, 'a', "{sv}") < 0) return 0;
    // If the property is not among the changed values, the invalidated list is not examined and a
    // re-read is requested anyway.
    while (sd_bus_message_enter_container(m, 'e', "sv") > 0) {
      const char* name = nullptr;
      if (sd_bus_message_read(m, "s", &name) < 0) return 0;
      // Found with its value: it is applied at once and the rest of the message is ignored.
      if (name && std::string(name) == kProperty && sd_bus_message_enter_container(m, 'v', "a{sas}") > 0) {
        std::vector<PublishedWindow> state;
        if (ReadWindows(m, &state)) static_cast<BusWindows*>(self)->Update(state);
        return 0;
      }
      sd_bus_message_skip(m, "v");
      sd_bus_message_exit_container(m);
    }
    // Invalidated without its value: ask for it.
    static_cast<BusWindows*>(self)->fetch_ = true;
    return 0;
  }

  static int OnNameOwnerChanged(sd_bus_message* m, void* self, sd_bus_error*) {
    const char *name = nullptr, *old_owner = nullptr, *new_owner = nullptr;
    // The arguments are the name, the old owner and the new owner; an empty new owner means the
    // name was released.
    if (sd_bus_message_read(m, "sss", &name, &old_owner, &new_owner) < 0 || !name) return 0;
    if (std::string(name) != kService) return 0;
    auto* w = static_cast<BusWindows*>(self);
    if (new_owner && *new_owner) {
      w->fetch_ = true;  // a file manager took the name
    } else {
      // An empty state removes every known window, so each listener gets OnQuit.
      w->Update({});  // it went away: its windows are closed
    }
    return 0;
  }

  sd_bus* bus_ = nullptr;
  std::thread thread_;
  std::atomic<bool> stop_{false}, fetch_{false};
};

}  // namespace

// Returns the bus-backed collection even when no session bus could be opened; it then reports no
// windows.
std::unique_ptr<ShellWindows> OpenFileManagerWindows(FileSystem* fs) { return std::make_unique<BusWindows>(fs); }

}  // namespace zefo

namespace zefo {

// Asks the bus for the PID of the current owner of the file manager name. Returns 0 when there is
// no bus, no owner, or no PID in the credentials.
uint32_t FileManagerProcess() {
  sd_bus* bus = nullptr;
  if (sd_bus_open_user(&bus) < 0) return 0;
  sd_bus_creds* creds = nullptr;
  pid_t pid = 0;
  if (sd_bus_get_name_creds(bus, "org.freedesktop.FileManager1", SD_BUS_CREDS_PID, &creds) >= 0) {
    if (sd_bus_creds_get_pid(creds, &pid) < 0) pid = 0;
    sd_bus_creds_unref(creds);
  }
  sd_bus_flush_close_unref(bus);
  return static_cast<uint32_t>(pid);
}

bool RestartFileManager() {
  const uint32_t pid = FileManagerProcess();
  if (pid == 0) return false;
  char exe[4096];
  // The executable path is read before the signal, while /proc/<pid>/exe still exists.
  const ssize_t n = readlink(("/proc/" + std::to_string(pid) + "/exe").c_str(), exe, sizeof(exe) - 1);
  if (n <= 0) return false;
  const std::string program(exe, static_cast<size_t>(n));
  if (kill(static_cast<pid_t>(pid), SIGTERM) != 0) return false;
  // The old one lets go of its name before the new one asks for it.
  for (int i = 0; i < 50 && kill(static_cast<pid_t>(pid), 0) == 0; ++i) usleep(100000);
  // Only the old executable's path is passed, with no arguments of its own.
  return SpawnDetached({program});
}

}  // namespace zefo
