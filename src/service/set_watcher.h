// Watches the folders of a signature set with inotify and says when they have been quiet for
// a while after a change: the moment to look whether the set changed and load it again. An
// updater writes a file beside the old one and renames it into place, and a copy arrives in
// many writes, so a burst of events becomes one look.
//
// A source folder is watched for every name in it; a source file, and the source folder's
// own name, through the folder that holds it, so that a folder or file that appears, goes or
// is renamed is seen too. The watcher only reports; the caller decides whether the set's
// identity changed. Single-threaded: the event loop that owns it calls every method.
#pragma once

#include <chrono>
#include <map>
#include <set>
#include <string>
#include <vector>

#include "platform/unique_fd.h"

namespace zefo {

struct SetWatchTiming {
  std::chrono::milliseconds quiet{1000};     // no event for this long: the burst is over
  std::chrono::milliseconds longest{10000};  // a burst that never ends is looked at after this
};

class SetWatcher {
 public:
  using Clock = std::chrono::steady_clock;
  using Timing = SetWatchTiming;

  explicit SetWatcher(Timing timing = {}) : timing_(timing) {}

  // Starts watching the sources (host paths of folders and files). False with *error when
  // inotify cannot be had; a folder that cannot be watched now is tried again after its
  // parent's next change.
  bool Watch(const std::vector<std::string>& sources, std::string* error);
  // The descriptor to poll for input; -1 before Watch succeeded.
  int fd() const { return fd_.get(); }
  // How many folders are watched now.
  size_t watched() const { return watches_.size(); }

  // Reads every pending event (the descriptor is non-blocking).
  void Take(Clock::time_point now);
  // Whether a change waits to be looked at and its burst is over (quiet, or going on for
  // longer than `longest`); true once per burst. Folders that appeared are watched first.
  bool Due(Clock::time_point now);

 private:
  struct Watched {
    std::string folder;
    bool every_name = false;      // a source folder: all its names count
    std::set<std::string> names;  // otherwise only these (source files, source folders)
  };
  void Add(const std::string& folder, bool every_name, const std::string& name);
  void Arm();

  const Timing timing_;
  UniqueFd fd_;
  std::vector<std::string> sources_;
  std::map<int, Watched> watches_;  // by watch descriptor
  bool pending_ = false;
  bool rearm_ = false;  // a watched folder went or a source folder may have appeared
  Clock::time_point first_, last_;
};

}  // namespace zefo
