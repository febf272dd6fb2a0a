// The nine on/off options of the settings page and their file, Setting.ini: the values as
// decimal text, each followed by a carriage return, in an HE3 container passed through the
// XOR codec.
#pragma once

#include <array>
#include <functional>
#include <string>

#include "core/file_access.h"

namespace zefo {

// Box numbers of the options.
enum class Option {
  kFilterByExtension = 1,
  kFilterBySize = 2,
  kUseHeuristics = 3,
  kRunAtStartup = 4,
  kContextMenuOption = 5,
  kAutoScanRemovable = 6,
  kEnableProtection = 7,
  kScanArchives = 8,
  kExplorerContextScan = 9,
};

constexpr int kOptionCount = 9;

// Box values: 0 unchecked, 1 checked, 2 grayed (only ever read from the file).
class Settings {
 public:
  // The design values: what the options hold when no settings file could be read.
  Settings();

  int Get(int box) const { return box >= 1 && box <= kOptionCount ? values_[box - 1] : 0; }
  int Get(Option o) const { return Get(static_cast<int>(o)); }
  bool On(Option o) const { return Get(o) == 1; }
  // Sets a box; a changed value runs the box's reaction: boxes 3, 6 and 7 that end up not
  // checked are unchecked (a grayed box becomes 0). Returns true when the value changed.
  bool Set(int box, int value);

  // Stores a value as it is, without the box's reaction (for writing a file as given).
  void Store(int box, int value) {
    if (box >= 1 && box <= kOptionCount) values_[box - 1] = value;
  }

  // "v1 v2 ... v9".
  std::string ToText() const;

 private:
  std::array<int, kOptionCount> values_;
};

// Reads the file into settings. False when it is not an existing file (nothing changes).
// The values are set in order; a piece that is not a whole number from 0 to 2, or a tenth
// value, ends the load there, keeping what was set so far. on_change(box) is called after
// every box whose value changed (the windows' reactions).
bool LoadSettings(FileAccess& fa, const std::string& path, Settings* settings,
                  const std::function<void(int box)>& on_change = nullptr);

// Writes the file whole (crash-safe replacement). False when it could not be written.
bool SaveSettings(FileAccess& fa, const std::string& path, const Settings& settings);

}  // namespace zefo
