#include "service/set_watcher.h"

#include <sys/inotify.h>
#include <sys/stat.h>

#include <cerrno>
#include <cstring>

namespace zefo {
namespace {

// What changes a folder's set: a file written, made, removed or renamed in or out (the
// updater's rename of a finished file is IN_MOVED_TO), its times changed, the folder gone.
constexpr uint32_t kFolderEvents = IN_MODIFY | IN_CLOSE_WRITE | IN_CREATE | IN_DELETE | IN_MOVED_FROM | IN_MOVED_TO |
                                   IN_ATTRIB | IN_DELETE_SELF | IN_MOVE_SELF | IN_ONLYDIR;

std::string WithoutTrailingSlashes(std::string path) {
  while (path.size() > 1 && path.back() == '/') path.pop_back();
  return path;
}

}  // namespace

bool SetWatcher::Watch(const std::vector<std::string>& sources, std::string* error) {
  fd_.Reset(inotify_init1(IN_NONBLOCK | IN_CLOEXEC));
  if (!fd_.valid()) {
    *error = std::string("inotify: ") + std::strerror(errno);
    return false;
  }
  sources_.clear();
  for (const std::string& s : sources) {
    if (!s.empty()) sources_.push_back(WithoutTrailingSlashes(s));
  }
  watches_.clear();
  Arm();
  return true;
}

void SetWatcher::Add(const std::string& folder, bool every_name, const std::string& name) {
  const int wd = inotify_add_watch(fd_.get(), folder.c_str(), kFolderEvents);
  if (wd < 0) return;  // not there (yet): its parent's change arms it again
  Watched& w = watches_[wd];
  w.folder = folder;
  if (every_name) w.every_name = true;
  if (!name.empty()) w.names.insert(name);
}

void SetWatcher::Arm() {
  // The kernel gives the same descriptor for a folder watched again, so the map is built
  // afresh and the watches no source needs any more are dropped.
  std::map<int, Watched> before;
  before.swap(watches_);
  for (const std::string& source : sources_) {
    struct stat st;
    if (stat(source.c_str(), &st) == 0 && S_ISDIR(st.st_mode)) Add(source, true, std::string());
    const size_t slash = source.rfind('/');
    if (slash == std::string::npos || slash + 1 >= source.size()) continue;
    Add(slash == 0 ? std::string("/") : source.substr(0, slash), false, source.substr(slash + 1));
  }
  for (const auto& [wd, w] : before) {
    if (!watches_.count(wd)) inotify_rm_watch(fd_.get(), wd);
  }
}

void SetWatcher::Take(Clock::time_point now) {
  if (!fd_.valid()) return;
  const auto note = [&] {
    if (!pending_) first_ = now;
    pending_ = true;
    last_ = now;
  };
  alignas(struct inotify_event) char buf[16384];
  for (;;) {
    const ssize_t n = read(fd_.get(), buf, sizeof(buf));
    if (n <= 0) break;
    size_t at = 0;
    while (at + sizeof(struct inotify_event) <= size_t(n)) {
      struct inotify_event ev;
      std::memcpy(&ev, buf + at, sizeof(ev));
      const size_t size = sizeof(struct inotify_event) + ev.len;
      if (size > size_t(n) - at) break;
      // The name is NUL-padded within its len bytes.
      const char* name_bytes = buf + at + sizeof(struct inotify_event);
      const std::string name(name_bytes, strnlen(name_bytes, ev.len));
      at += size;
      if (ev.mask & IN_Q_OVERFLOW) {  // events were lost: look, and watch anew
        note();
        rearm_ = true;
        continue;
      }
      const auto it = watches_.find(ev.wd);
      if (it == watches_.end()) continue;
      if (ev.mask & (IN_IGNORED | IN_DELETE_SELF | IN_MOVE_SELF)) {
        if (ev.mask & IN_IGNORED) watches_.erase(it);
        note();
        rearm_ = true;
        continue;
      }
      const bool named = it->second.names.count(name) > 0;
      if (named) rearm_ = true;  // a source file or folder came, went or was renamed
      if (it->second.every_name || named) note();
    }
  }
  if (rearm_) {
    rearm_ = false;
    Arm();
  }
}

bool SetWatcher::Due(Clock::time_point now) {
  if (!pending_) return false;
  if (now - last_ < timing_.quiet && now - first_ < timing_.longest) return false;
  pending_ = false;
  return true;
}

}  // namespace zefo
