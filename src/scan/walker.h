// The one walk of every scan: one open folder at a time, names from the listing, each file's
// identity (device, inode, size, times) asked relative to its folder as the folder was
// listed, never by looking up the file's whole path. A folder's entries are listed and the
// folder closed before any subfolder is entered; subfolders are walked where they are
// listed. Links to folders are not followed. A folder that cannot be listed is reported, not
// passed over.
#pragma once

#include <functional>
#include <string>

#include "platform/file_system.h"
#include "platform/status.h"

namespace zefo {

// A file or folder the walk reached: its machine path, its host path when the walk keeps
// them (the host path of the target given, empty otherwise), and for a file what its
// folder's listing told of it.
struct WalkItem {
  std::string machine;
  std::string host;
  bool folder = false;
  bool identified = false;
  FileIdentity identity;
};

struct WalkCalls {
  std::function<void(const WalkItem& file)> file;
  // Whether a file or folder is left out (it is then given to excluded); none: nothing is.
  std::function<bool(const WalkItem& item)> leaves_out;
  std::function<void(const WalkItem& item)> excluded;
  // A folder about to be entered (the target's own folder is not told).
  std::function<void(const WalkItem& folder)> entering;
  // A folder that is there and cannot be listed (kAccessDenied, kIoError).
  std::function<void(const WalkItem& folder, const Status& why)> unreadable;
  // Asked before each entry; true ends the whole walk.
  std::function<bool()> stop;
  // Called after each entry but what is left out (files, folders, links not followed).
  std::function<void()> after_entry;
  // Whether files need their identities (for the clean-file cache); without, a folder's
  // regular files cost no system call beyond its listing.
  bool identities = true;
};

class Walker {
 public:
  Walker(FileSystem* fs, WalkCalls calls) : fs_(fs), calls_(std::move(calls)) {}

  // Walks everything below folder. False when the walk was stopped.
  bool WalkFolder(const WalkItem& folder);

  // A host path below another, joined with "/" (empty when the folder's is).
  static std::string JoinHost(const std::string& folder, const std::string& name);

 private:
  bool Stopped() const { return calls_.stop && calls_.stop(); }

  FileSystem* const fs_;
  const WalkCalls calls_;
};

}  // namespace zefo
